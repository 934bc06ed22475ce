// The report's value table: named values that stand for a database field, a
// system variable or an expression, kept in stream order (sorted by name only
// while a report is built). How a value is looked up and formatted belongs to
// the report language; this unit holds the table and its stream block.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"

class TrpDataset;

enum : uint8_t { vtNotAssigned = 0, vtDBField = 1, vtOther = 2, vtFRVar = 3 };

class TrpValue : public TObject {
public:
    uint8_t Kind = vtNotAssigned;   // 0 none, 1 database field, 2 system variable, 3 expression
    int32_t OtherKind = 0;          // the system variable's index for kind 2
    std::string DataSetName;
    std::string FieldName;          // the field, or the expression
    TComponent* DSet = nullptr;     // the dataset component, resolved when a build starts
};

class TrpValues : public TPersistent {
public:
    TrpValues();
    ~TrpValues() override;

    // Names with their TrpValue objects (owned).
    TStringList* Items;

    int GetCount() const { return Items->GetCount(); }
    std::string GetName(int index) const { return Items->Get(index); }
    // Adds a value with an empty name; returns its index.
    int AddValue();
    TrpValue* GetValue(int index) const;
    // The value of that name (without regard to case), or null.
    TrpValue* FindVariable(const std::string& name) const;
    void Clear();

    // The value block without its tag: int32 count, then per value byte Kind,
    // int32 OtherKind and short strings DataSetName, FieldName and name.
    // Reading frees all values first.
    void ReadBinaryData(TStream* stream);
    void WriteBinaryData(TStream* stream) const;
};
