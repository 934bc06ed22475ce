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
    // Writing modes store the bytes into the blob (an empty stream clears
    // it) and tell the field's dataset that the field changed.
    ~TDsBlobStream() override;

private:
    TField* FField;
    IDsBlobPtr FBlob;
    TBlobStreamMode FMode;
};
