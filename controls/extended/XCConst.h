// Texts of the extended controls.
#pragma once

// Portuguese questions that ask the user to confirm deleting one record or all selected records.
inline constexpr const char* SDeleteRecordQuestion1 = "Você tem certeza que deseja deletar este registro?";
inline constexpr const char* SDeleteMultipleRecordsQuestion1 =
    "Você tem certeza que deseja deletar todos estes registros selecionados?";
