#include "controls/extended/BdeUtils.h"

void TDBLocate::ValidateFieldType(TField* field) {
    const std::string& value = FLookupValue;
    switch (field->GetDataType()) {
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftString:
        case ftFixedChar:
        case ftWideString:
        case ftGuid:
        case ftBoolean:
        case ftBytes:
        case ftVarBytes:
            return;
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftAutoInc: {
            int32_t number = 0;
            if (!value.empty() && !TryStrToInt(value, number))
                DatabaseError(Format("'%s' não é um inteiro válido para o campo '%s'", value, field->GetFieldName()));
            return;
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            StrToFloat(value);
            return;
        default:
            // Large integers, blobs, memos, pictures, cursors, references,
            // nested datasets and unknown kinds cannot be searched.
            DatabaseError(Format("O campo '%s' não pode ser pesquisado", field->GetFieldName()));
    }
}

void RegisterDBLocate() {
    SetCreateLocateObjectHook([] { return new TDBLocate; });
}
