/*
 * Holds named value records in a string list that owns them, and copies that list to and from a
 * stream. Reading and writing handle the same five fields in the same order, so a change to one
 * must be mirrored in the other.
 */
#include "report/RP_Values.h"

#include "report/RP_Stream.h"

TrpValues::TrpValues() : Items(new TStringList)
{
    Items->OwnsObjects = true;
}

TrpValues::~TrpValues()
{
    delete Items;
}

int TrpValues::AddValue()
{
    return Items->AddObject("", new TrpValue);
}

TrpValue* TrpValues::GetValue(int index) const
{
    return static_cast<TrpValue*>(Items->GetObject(index));
}

TrpValue* TrpValues::FindVariable(const std::string& name) const
{
    const int i = Items->IndexOf(name);
    return i >= 0 ? GetValue(i) : nullptr;
}

void TrpValues::Clear()
{
    Items->Clear();
}

void TrpValues::ReadBinaryData(TStream* stream)
{
    Clear();
    const int32_t n = rpReadInt(stream);
    for (int32_t i = 0; i < n; ++i) {
        // Until AddObject takes it, the record belongs to this loop, so a read that throws must
        // free it here. Records added earlier stay in the list.
        auto* v = new TrpValue;
        try {
            v->Kind = rpReadByte(stream);
            v->OtherKind = rpReadInt(stream);
            v->DataSetName = rpReadShortString(stream);
            v->FieldName = rpReadShortString(stream);
            Items->AddObject(rpReadShortString(stream), v);
        } catch (...) {
            delete v;
            throw;
        }
    }
}

void TrpValues::WriteBinaryData(TStream* stream) const
{
    rpWriteInt(stream, GetCount());
    for (int i = 0; i < GetCount(); ++i) {
        const TrpValue* v = GetValue(i);
        rpWriteByte(stream, v->Kind);
        rpWriteInt(stream, v->OtherKind);
        rpWriteShortString(stream, v->DataSetName);
        rpWriteShortString(stream, v->FieldName);
        rpWriteShortString(stream, GetName(i));
    }
}
