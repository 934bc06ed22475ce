#include "components/DsAbstractTable.h"

#include "rtl/SysUtils.h"

void TDsAbstractTable::SetTableName(const std::string& Value) {
    if (Value == FTableName) return;
    FTableName = Value;
    if (FTableName.empty())
        GetSQL()->Clear();
    else
        GetSQL()->SetText(Format("SELECT * FROM %s", FTableName));
}
