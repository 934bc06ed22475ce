#include "components/DsStreamBlob.h"

TDsBlobStream::TDsBlobStream(TField* Field, const IDsBlobPtr& Blob, TBlobStreamMode Mode)
    : FField(Field), FBlob(Blob), FMode(Mode) {
    if (Mode == bmRead || Mode == bmReadWrite) {
        if (FBlob && !FBlob->IsEmpty()) {
            std::unique_ptr<TStream> source = FBlob->GetStream();
            LoadFromStream(source.get());
            SetPosition(0);
        }
    }
}

TDsBlobStream::~TDsBlobStream() {
    if (FMode != bmWrite && FMode != bmReadWrite) return;
    try {
        if (GetSize() == 0)
            FBlob->Clear();
        else
            FBlob->SetStream(this);
    } catch (const std::exception& e) {
        ShowException(e);
        return;
    }
    try {
        FField->GetDataSet()->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
