// The exception class and the enumerations shared by the list, button, edit
// and status controls.
#pragma once

#include <cstdint>
#include <functional>

#include "rtl/SysUtils.h"
#include "rtl/Types.h"

QV_DECLARE_EXCEPTION(ESCLException, Exception);

// The column sort event below hands a value of this type over by reference, so a handler can write
// another method back to its caller.
enum class TScSortMethod : uint8_t {
    smAutomatic, smAlphabetic, smNonCaseSensitive, smNumeric, smDate, smTime, smDateTime, smCurrency
};

// The options are elements of the set type below, so they combine freely and an empty set is valid
// too.
enum class TScTrackFontOption : uint8_t {
    hoFollowFont, hoPreserveCharSet, hoPreserveColor, hoPreserveHeight, hoPreserveName,
    hoPreservePitch, hoPreserveStyle
};
using TScTrackFontOptions = TSet<TScTrackFontOption>;

enum class TScClipboardCommand : uint8_t { caCopy, caCut, caPaste, caUndo };
using TScClipboardCommands = TSet<TScClipboardCommand>;

using TScListViewColumnSortEvent = std::function<void(TObject* Sender, int Column, TScSortMethod& AMethod)>;
using TScOnProgress = std::function<void(TObject* Sender, int Progression, int Total)>;
