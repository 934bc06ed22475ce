// The stream a dataset hands out for writing a blob field: an in-memory
// copy of the blob that stores its bytes back into the blob when released.
#pragma once

#include "db/DB.h"
#include "dbc/DsDbcIntfs.h"
#include "rtl/Classes.h"

class TDsBlobStream : public TMemoryStream {
public:
    // Reading modes start with the blob's bytes, positioned at 0.
    TDsBlobStream(TField* Field, const IDsBlobPtr& Blob, TBlobStreamMode Mode);
    // Writing modes store the bytes into the blob (an empty stream nothing
    // was written to clears it; one written empty makes it an empty value)
    // and tell the field's dataset that the field changed.
    ~TDsBlobStream() override;
    // Notes that something was written, no bytes too.
    int64_t Write(const void* Buffer, int64_t Count) override;

private:
    bool FWritten = false;
    TField* FField;
    IDsBlobPtr FBlob;
    TBlobStreamMode FMode;
};
