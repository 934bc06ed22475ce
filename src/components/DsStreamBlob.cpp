/*
 * Buffers a blob in memory: the constructor loads its bytes for the reading modes, and in a
 * writing mode the destructor stores the buffer back and then notifies the dataset.
 */
#include "components/DsStreamBlob.h"

TDsBlobStream::TDsBlobStream(TField* Field, const IDsBlobPtr& Blob, TBlobStreamMode Mode)
    : FField(Field), FBlob(Blob), FMode(Mode) {
    if (Mode == bmRead || Mode == bmReadWrite) {
        if (FBlob && !FBlob->IsEmpty()) {
            std::unique_ptr<TStream> source = FBlob->GetStream();
            LoadFromStream(source.get());
            SetPosition(0);
            // Loaded bytes do not count as written: cutting the stream to size 0 without a Write
            // clears the blob.
            FWritten = false;
        }
    }
}

int64_t TDsBlobStream::Write(const void* Buffer, int64_t Count) {
    FWritten = true;
    return TMemoryStream::Write(Buffer, Count);
}

TDsBlobStream::~TDsBlobStream() {
    if (FMode != bmWrite && FMode != bmReadWrite) return;
    try {
        // Released unwritten and empty it is cleared (null); an empty value
        // written (a text set to "") stays an empty value.
        if (GetSize() == 0 && !FWritten)
            FBlob->Clear();
        else
            FBlob->SetStream(this);
    } catch (const std::exception& e) {
        // Shown, not rethrown: an exception leaving a destructor ends the program.
        ShowException(e);
        return;
    }
    try {
        FField->GetDataSet()->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
