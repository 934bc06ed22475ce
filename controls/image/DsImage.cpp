/*
 * Shows the picture stored in a blob field and keeps it in step with the record. A data change
 * empties the picture, clears FPictureLoaded and, with auto display on, reads the field through
 * the decoder its first bytes select. The picture's change event serves loading and editing alike:
 * the first change after a reset marks the picture as loaded, a later one marks the data link as
 * modified. When the link asks for the data, the bitmap goes back into the field as bytes. Paint
 * draws the picture, or a caption while nothing is loaded.
 */
#include "controls/image/DsImage.h"

#include <cstring>

#include "gui/Clipbrd.h"
#include "gui/DBCtrls.h"
#include "gui/Forms.h"

#include <QPainter>

TDsDbImage::TDsDbImage(TComponent* owner)
    : TCustomControl(owner), FDataLink(new TFieldDataLink), FPicture(new TPicture),
      FGifDecoder(std::make_unique<TDsGIFImage>()), FJpegDecoder(std::make_unique<TJPEGImage>()) {
    // csOpaque promises that Paint covers the whole client area; csReplicatable allows painting as
    // a copy for other records, which Paint recognises by csPaintCopy.
    ControlStyle.Include(TControlStyleFlag::csOpaque);
    ControlStyle.Include(TControlStyleFlag::csReplicatable);
    FWidth = 105;
    FHeight = 105;
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
    // The same pixel limit holds for the three kinds of picture; ReadField sets it on the bitmap
    // it makes.
    FJpegDecoder->MaxPixels = kDBImageMaxPixels;
    FGifDecoder->MaxPixels = kDBImageMaxPixels;
    FPicture->OnChange = [this](TObject*) { HandlePictureChange(); };
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](TObject*) { HandleDataChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { WriteBackPicture(); };
    FrameChanged();
}

TDsDbImage::~TDsDbImage() {
    // The handlers capture this, so they are detached before the picture and the link are deleted;
    // a late event would otherwise run in a half-destroyed control.
    FPicture->OnChange = nullptr;
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    delete FPicture;
    delete FDataLink;
}

void TDsDbImage::SetDataSource(TDataSource* value) {
    if (value == FDataLink->GetDataSource()) return;
    FDataLink->SetDataSource(value);
    // Asks the source to report its destruction, which Notification answers by clearing the link.
    if (value) value->FreeNotification(this);
}

void TDsDbImage::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    if (operation == opRemove && FDataLink && component == FDataLink->GetDataSource()) SetDataSource(nullptr);
}

void TDsDbImage::SetAutoDisplay(bool value) {
    if (value == FAutoDisplay) return;
    FAutoDisplay = value;
    // Shows a record that was waiting as a caption; LoadPicture returns at once if the picture is
    // already loaded.
    if (value) LoadPicture();
}

void TDsDbImage::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    // The border comes from the window style that FrameStyles builds, so repainting the client
    // area alone would not change it.
    FrameChanged();
}

void TDsDbImage::FrameStyles(DWORD&, DWORD& exStyle) const {
    if (FBorderStyle == TBorderStyle::bsSingle) exStyle |= WS_EX_CLIENTEDGE;
}

void TDsDbImage::SetCenter(bool value) {
    if (value == FCenter) return;
    FCenter = value;
    Invalidate();
}

void TDsDbImage::SetStretch(bool value) {
    if (value == FStretch) return;
    FStretch = value;
    Invalidate();
}

TDsImageKind TDsDbImage::DetectImageKind(const uint8_t header[3]) const {
    // The header is a text that ends at its first zero byte.
    const size_t length = header[0] == 0 ? 0 : header[1] == 0 ? 1 : header[2] == 0 ? 2 : 3;
    // Two bytes are enough for a bitmap or a JPEG, so 42 4D 00 is still a bitmap, while GIF needs
    // three.
    if (length >= 2 && header[0] == 'B' && header[1] == 'M') return ikBitmap;
    if (length >= 3 && std::memcmp(header, "GIF", 3) == 0) return ikGIF;
    if (length >= 2 && header[0] == 0xFF && header[1] == 0xD8) return ikJPEG;
    return ikUnknown;
}

void TDsDbImage::LoadPicture() {
    TField* field = FDataLink->GetField();
    // The flag limits reading to once per record; HandleDataChange clears it for the next one.
    if (FPictureLoaded || !field || !field->IsBlob()) return;
    ReadField(field, FPicture);
    // An empty picture that stays empty sends no change, and still counts
    // as loaded: it shows as a plain area, not the caption.
    if (!FPictureLoaded) HandlePictureChange();
}

// Writes to the picture it is given and leaves FPictureLoaded alone. With FPicture the change
// event sets that flag; with the local picture in Paint no event reaches the control.
void TDsDbImage::ReadField(TField* field, TPicture* picture) {
    std::unique_ptr<TStream> stream;
    try {
        stream = field->GetDataSet()->CreateBlobStream(field, bmRead);
        uint8_t header[3] = {0, 0, 0};
        // Data shorter than three bytes leaves the header zero, which is detected as unknown and
        // gives an empty picture.
        if (stream->GetSize() >= 3) stream->ReadBuffer(header, 3);
        // The decoders expect the signature too, so reading starts again at the first byte.
        stream->SetPosition(0);
        switch (DetectImageKind(header)) {
            case ikBitmap: {
                // Read aside and given to the picture whole, as the other
                // kinds are: a picture changed twice while it was read
                // (made a bitmap, then filled) counted as the user's change.
                TBitmap bitmap;
                bitmap.MaxPixels = kDBImageMaxPixels;
                bitmap.LoadFromStream(stream.get());
                picture->SetGraphic(&bitmap);
                break;
            }
            case ikGIF:
                FGifDecoder->LoadFromStream(stream.get());
                picture->SetGraphic(FGifDecoder.get());
                break;
            case ikJPEG:
                FJpegDecoder->LoadFromStream(stream.get());
                picture->SetGraphic(FJpegDecoder.get());
                break;
            default: picture->SetGraphic(nullptr); break;
        }
    } catch (const std::exception&) {
        // Unreadable data shows as an empty picture.
        picture->SetGraphic(nullptr);
    }
}

void TDsDbImage::HandleDataChange() {
    FPicture->SetGraphic(nullptr);
    // Cleared after the picture is emptied, because emptying a filled picture runs
    // HandlePictureChange, which sets the flag; in the other order LoadPicture would return
    // without reading.
    FPictureLoaded = false;
    if (FAutoDisplay) LoadPicture();
}

void TDsDbImage::HandlePictureChange() {
    // The old flag is tested before it is set: false means this change is the load itself, true
    // means the content was changed afterwards.
    if (FPictureLoaded) FDataLink->Modified();
    FPictureLoaded = true;
    Invalidate();
}

void TDsDbImage::WriteBackPicture() {
    TField* field = FDataLink->GetField();
    if (!field) return;
    auto* bitmap = dynamic_cast<TBitmap*>(FPicture->GetGraphic());
    // No graphic, an empty one or one that is not a TBitmap clears the field; after CutPicture
    // this is how the removal reaches the record.
    if (!bitmap || bitmap->GetEmpty()) {
        field->Clear();
        return;
    }
    TMemoryStream stream;
    bitmap->SaveToStream(&stream);
    // Built from a pair of iterators, so zero bytes inside the bitmap file do not end the string.
    field->SetAsString(std::string(stream.Bytes().begin(), stream.Bytes().end()));
}

void TDsDbImage::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect area = GetClientRect();
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(FColor);
    const bool paintCopy = ControlState.Contains(TControlStateFlag::csPaintCopy);
    if (FPictureLoaded || paintCopy) {
        // Drawing works on a local picture, so a copy can show another record's data without
        // changing FPicture or its loaded flag.
        TPicture picture;
        TField* field = FDataLink->GetField();
        if (paintCopy && field && field->IsBlob()) {
            // A replicated copy shows the record it stands for.
            ReadField(field, &picture);
        } else {
            picture.Assign(FPicture);
        }
        TGraphic* graphic = picture.GetGraphic();
        // Filled already where the background was just erased with the
        // same colour.
        const bool filled = ClientErasedWith(canvas->AttachedHandle(), FColor);
        if (FStretch) {
            if (!filled) canvas->FillRect(area);
            if (graphic && !graphic->GetEmpty()) canvas->StretchDraw(area, graphic);
        } else {
            if (!filled) canvas->FillRect(area);
            if (graphic && !graphic->GetEmpty()) {
                TRect r = Bounds(area.Left, area.Top, picture.GetWidth(), picture.GetHeight());
                if (FCenter) {
                    // Negative for a picture larger than the area: 100 wide against 140 gives -20,
                    // so both sides are cropped equally.
                    const int dx = (area.Width() - picture.GetWidth()) / 2;
                    const int dy = (area.Height() - picture.GetHeight()) / 2;
                    r = Bounds(area.Left + dx, area.Top + dy, picture.GetWidth(), picture.GetHeight());
                }
                // Clipped to the picture area, so a larger one is cropped.
                QPainter* painter = canvas->GetHandle();
                if (painter) {
                    painter->save();
                    painter->setClipRect(area.Left, area.Top, area.Width(), area.Height());
                }
                canvas->StretchDraw(r, graphic);
                if (painter) painter->restore();
            }
        }
    } else {
        // Nothing is loaded yet: the field's label, or the control's name without a field, stands
        // in parentheses.
        TField* field = FDataLink->GetField();
        const std::string text = "(" + (field ? field->GetDisplayLabel() : GetName()) + ")";
        canvas->SetFont(GetFont());
        canvas->TextRect(area, area.Left + (area.Width() - canvas->TextWidth(text)) / 2,
                         area.Top + (area.Height() - canvas->TextHeight(text)) / 2, text);
    }
    TCustomForm* form = GetParentForm(this);
    // The focus frame belongs to the live control, so copies and the designer go without it.
    if (form && form->GetActiveControl() == this && !IsDesigning() && !paintCopy) {
        canvas->GetBrush()->SetColor(clWindowFrame);
        canvas->FrameRect(area);
    }
}

void TDsDbImage::CopyPicture() {
    if (FPicture->GetGraphic()) Clipboard()->Assign(FPicture);
}

void TDsDbImage::CutPicture() {
    // Edit is asked first; if it refuses, neither the clipboard nor the picture changes.
    if (FPicture->GetGraphic() && FDataLink->Edit()) {
        CopyPicture();
        FPicture->SetGraphic(nullptr);
    }
}

void TDsDbImage::PastePicture() {
    if (!Clipboard()->HasFormat(CF_BITMAP)) return;
    // The clipboard's picture is read before the shown one is touched: one
    // that cannot be read (too large, or bytes that are no picture) leaves
    // the record's picture as it was.
    TBitmap pasted;
    pasted.Assign(Clipboard());
    if (pasted.GetEmpty()) return;
    if (FDataLink->Edit()) FPicture->GetBitmap()->Assign(&pasted);
}

void TDsDbImage::KeyDown(uint16_t& key, TShiftState shift) {
    // The inherited handler runs first and gets the key by reference, so a key it changes is seen
    // changed below.
    TCustomControl::KeyDown(key, shift);
    const bool withShift = shift.Contains(TShiftStateFlag::ssShift);
    const bool withCtrl = shift.Contains(TShiftStateFlag::ssCtrl);
    if (key == VK_INSERT && withShift) PastePicture();
    else if (key == VK_INSERT && withCtrl) CopyPicture();
    else if (key == VK_DELETE && withShift) CutPicture();
}

void TDsDbImage::KeyPress(char16_t& key) {
    TCustomControl::KeyPress(key);
    // Control characters: 3 is Ctrl+C, 22 Ctrl+V, 24 Ctrl+X, 13 Enter and 27 Escape. Enter loads a
    // picture that auto display left out.
    switch (key) {
        case 3: CopyPicture(); break;
        case 22: PastePicture(); break;
        case 24: CutPicture(); break;
        case 13: LoadPicture(); break;
        case 27: FDataLink->Reset(); break;
        default: break;
    }
}

void TDsDbImage::CMEnter(TMessage& message) {
    Invalidate();
    TCustomControl::CMEnter(message);
}

void TDsDbImage::CMExit(TMessage& message) {
    try {
        // Writes pending changes before focus leaves. If that throws, focus comes back here and
        // the exception goes on, so the inherited exit is skipped.
        FDataLink->UpdateRecord();
    } catch (...) {
        SetFocus();
        throw;
    }
    Invalidate();
    TCustomControl::CMExit(message);
}

void TDsDbImage::Dispatch(TMessage& message) {
    switch (message.Msg) {
        // The link stays owned by this control; the asker just borrows the pointer.
        case CM_GETDATALINK: message.Result = reinterpret_cast<LRESULT>(FDataLink); return;
        case WM_CUT: CutPicture(); return;
        case WM_COPY: CopyPicture(); return;
        case WM_PASTE: PastePicture(); return;
        case WM_LBUTTONDOWN:
            if (FTabStop && CanFocus()) SetFocus();
            break;
        case WM_LBUTTONDBLCLK: LoadPicture(); break;
        default: break;
    }
    TCustomControl::Dispatch(message);
    // A centred or stretched picture depends on the client size, and a text change matters just
    // while the caption is shown.
    if (message.Msg == WM_SIZE || (message.Msg == CM_TEXTCHANGED && !FPictureLoaded)) Invalidate();
}
