// The English texts of the list, button, edit and status controls.
#pragma once

namespace ScResources {
inline constexpr const char* SBrowse = "Browse";
inline constexpr const char* SDefaultFilter = "All files (*.*)|*.*";
inline constexpr const char* SInvalidLinkedControl = "Cannot link to owner control";
inline constexpr const char* STooManyColumns = "TScListView.GetColumnsOrder: too many columns";
}  // namespace ScResources
