/*
 * Shows one field of a record in a dialog and writes it back when the user confirms. ShowFieldView
 * picks formatted text, plain text or picture by the field's type and records the choice in FView,
 * which the buttons consult through ShownText. FShownText and FPictureChanged tell OkBtnClick
 * whether there is anything to write, and FJpeg, set on reading or opening a picture, chooses how
 * a picture is written. Field, CaptionText and DataSource have to be set before the form is shown,
 * since DoShow fills the view from them.
 */
#include "controls/grids/GdDBGridCtls.h"

#include <fstream>

#include "controls/grids/GdGridCore.h"
#include "db/DBTables.h"
#include "gui/DBCtrls.h"
#include "gui/Jpeg.h"
#include "gui/Printers.h"
#include "win/Windows.h"

TGdDBGridCtlsForm* GdDBGridCtlsForm = nullptr;

namespace {

TXcSpeedButton* AddButton(TForm* form, TGdStatusBar* bar, int left, const char* caption) {
    auto* panel = new TPanel(form);
    panel->SetParent(bar);
    panel->SetBounds(left, 2, 65, 23);
    auto* button = new TXcSpeedButton(form);
    button->SetParent(panel);
    button->SetAlign(TAlign::alClient);
    button->SetFlat(true);
    button->SetCaption(caption);
    return button;
}

// A button of the strip shows or hides with the panel it sits on, so that
// no empty raised panel is left where a hidden button was.
void ShowButton(TXcSpeedButton* button, bool visible) {
    button->SetVisible(visible);
    if (TWinControl* panel = button->GetParent()) panel->SetVisible(visible);
}

}  // namespace

TGdDBGridCtlsForm::TGdDBGridCtlsForm(TComponent* owner) : TForm(owner) {
    SetBounds(0, 0, 400, 400);
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetBorderIcons(TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize});
    SetColor(clBtnFace);
    GetFont()->SetName("Tahoma");
    GetFont()->SetSize(8);
    SetPosition(TPosition::poScreenCenter);
    ControlStyle.Include(TControlStyleFlag::csOpaque);
    // The form sees keys before the focused memo does, so Esc cancels from any view.
    KeyPreview = true;
    OnKeyPress = [this](TObject*, char16_t& key) { KeyPressed(key); };

    GdStatusBar1 = new TGdStatusBar(this);
    GdStatusBar1->SetParent(this);
    GdStatusBar1->SetAlign(TAlign::alBottom);
    GdStatusBar1->SetHeight(27);
    OkBtn = AddButton(this, GdStatusBar1, 1, "&Ok");
    OkBtn->OnClick = [this](TObject*) { OkBtnClick(); };
    CancelBtn = AddButton(this, GdStatusBar1, 71, "&Cancel");
    CancelBtn->OnClick = [this](TObject*) { CancelBtnClick(); };
    SaveAsBtn = AddButton(this, GdStatusBar1, 141, "&Save As");
    SaveAsBtn->OnClick = [this](TObject*) { SaveAsBtnClick(); };
    PrintBtn = AddButton(this, GdStatusBar1, 211, "&Print");
    PrintBtn->OnClick = [this](TObject*) { PrintBtnClick(); };

    auto text = [this](TCustomMemo* m, const char* name) {
        m->SetName(name);
        m->SetParent(this);
        m->SetAlign(TAlign::alClient);
        m->SetScrollBars(TScrollStyle::ssBoth);
        m->SetVisible(false);
    };
    RichEdit1 = new TRichEdit(this);
    text(RichEdit1, "RichEdit1");
    Memo1 = new TMemo(this);
    text(Memo1, "Memo1");
    Memo1->GetFont()->SetName("Tahoma");
    Memo1->GetFont()->SetSize(8);
    ScrollBox1 = new TScrollBox(this);
    ScrollBox1->SetName("ScrollBox1");
    ScrollBox1->SetParent(this);
    ScrollBox1->SetAlign(TAlign::alClient);
    ScrollBox1->SetColor(clWindow);
    ScrollBox1->SetVisible(false);
    DBImage = new TImage(this);
    DBImage->SetParent(ScrollBox1);
    DBImage->SetBounds(0, 0, 1, 1);

    PopupMenu = new TPopupMenu(this);
    const std::pair<const char*, std::function<void()>> entries[] = {
        {"Open...", [this] { OpenPicture(); }}, {"Save...", [this] { SavePicture(); }}, {"-", nullptr},
        // The image takes no clipboard command: these change no picture,
        // and a confirmed view writes none for them (a bitmap behind an
        // embedded object's header was written again without it).
        {"Cut...", [this] { DBImage->Perform(WM_CUT); }},
        {"Copy...", [this] { DBImage->Perform(WM_COPY); }},
        {"Paste...", [this] { DBImage->Perform(WM_PASTE); }},
        {"-", nullptr},
        {"Clear...", [this] { ClearPicture(); }},
    };
    int tag = 0;
    // Separators carry a null command: they get no handler and use up no tag, so Open has 0, Save
    // 1, Cut 2 and Clear 5.
    for (const auto& entry : entries) {
        auto* item = new TMenuItem(PopupMenu);
        item->SetCaption(entry.first);
        if (const std::function<void()>& command = entry.second) {
            item->Tag = tag++;
            // The handler holds its own copy of the command, since the entries array ends with the
            // constructor.
            item->OnClick = [command](TObject*) { command(); };
        }
        PopupMenu->GetItems()->Add(item);
    }
    DBImage->SetPopupMenu(PopupMenu);

    OpenDialog = new TOpenDialog(this);
    OpenDialog->Title = "Load Picture File";
    OpenDialog->DefaultExt = "*.bmp";
    OpenDialog->Filter = "Bitmap files (*.bmp)|*.bmp|Jpeg files (*.jpg *.jpeg)|*.jpg; *.jpeg|All files (*.*)|*.*";
    SaveDialog = new TSaveDialog(this);
    SaveDialog->Title = "Save Bitmap As";
    SaveDialog->DefaultExt = "*.bmp";
    SaveDialog->Filter = "Bitmap files (*.bmp)|*.bmp|Jpeg files (*.jpg *.jpeg)|*.jpg; *.jpeg";
    SaveAsDialog = new TSaveDialog(this);
    SaveAsDialog->Title = "Save Text As";
    SaveAsDialog->DefaultExt = "*.txt";
    SaveAsDialog->Filter = "Text Documents (*.txt)|*.txt";
    PrintDialog = new TPrintDialog(this);
}

void TGdDBGridCtlsForm::DoShow() {
    TForm::DoShow();
    GdDBGridCtlsForm = this;
    ShowFieldView();
}

bool TGdDBGridCtlsForm::TextWritable() const {
    // Without a data source the field's own dataset decides. Only tables and queries can count as
    // writable; for another dataset, or none, both casts fail and the text stays read-only.
    TDataSet* dataSet = DataSource ? DataSource->GetDataSet() : Field->GetDataSet();
    if (auto* table = dynamic_cast<TTable*>(dataSet)) return !table->GetReadOnly() && table->CanModify();
    if (auto* query = dynamic_cast<TQuery*>(dataSet)) return query->CanModify();
    return false;
}

TCustomMemo* TGdDBGridCtlsForm::ShownText() const {
    // Null means that no text is on show: saving and printing then do nothing, and OkBtnClick
    // turns to the picture.
    if (FView == TView::Text) return Memo1;
    return FView == TView::Formatted ? RichEdit1 : nullptr;
}

void TGdDBGridCtlsForm::ShowFieldView() {
    SetCaption(CaptionText);
    if (!Field) return;
    const TFieldType type = Field->GetDataType();
    auto showText = [this](TCustomMemo* memo, TView view) {
        FView = view;
        memo->SetText(Field->GetAsString());
        // Read back from the control rather than taken from the field, because the memo may change
        // line breaks; an untouched text then compares equal in OkBtnClick.
        FShownText = ViewText();
        memo->SetReadOnly(!TextWritable());
        memo->SetVisible(true);
        ShowButton(SaveAsBtn, true);
        ShowButton(PrintBtn, true);
    };
    // Tested before the plain memo case, so that formatted text reaches the rich edit even if its
    // field is a TMemoField.
    if (type == ftFmtMemo) {
        showText(RichEdit1, TView::Formatted);
        return;
    }
    if ((dynamic_cast<TMemoField*>(Field) && type != ftFmtMemo) || type == ftBytes) {
        showText(Memo1, TView::Text);
        return;
    }
    if (!dynamic_cast<TBlobField*>(Field)) return;
    try {
        FView = TView::Picture;
        const std::string bytes = gdgrid::BlobBytes(Field);
        // The size the engine's blob stream reports; other datasets have none.
        std::string size;
        // Rounded up to whole kilobytes: 1024 bytes give 2047 / 1024 = 1, 1025 bytes give 2048 /
        // 1024 = 2, and an empty field gives 0.
        if (dynamic_cast<TBDEDataSet*>(Field->GetDataSet()))
            size = " - " + std::to_string((bytes.size() + 1023) / 1024) + "Kb";
        std::unique_ptr<TGraphic> picture;
        std::string kind;
        // The tries run in order: a bitmap at byte 0, then one starting at byte 78, and whatever
        // is neither is read as a JPEG. FJpeg is set along with that last try, and OkBtnClick uses
        // it to pick the way of writing.
        if ((picture = gdgrid::ReadBitmap(bytes, 0))) {
            kind = " - Bitmap Image";
        } else if ((picture = gdgrid::ReadBitmap(bytes, 78))) {
            kind = " - OLE Bitmap Image";
        } else {
            kind = " - Jpeg Image";
            FJpeg = true;
            picture = gdgrid::ReadJpeg(bytes);
        }
        SetCaption(CaptionText + kind + size);
        DBImage->GetPicture()->SetGraphic(picture.get());
        ScrollBox1->SetVisible(true);
        FitImage();
        ShowButton(SaveAsBtn, false);
        ShowButton(PrintBtn, false);
    } catch (const Exception&) {
        // A picture that raises while it is read ends the dialog as if cancelled, so nothing is
        // written back.
        SetModalResult(mrCancel);
        Close();
    }
}

void TGdDBGridCtlsForm::OkBtnClick() {
    if (ShownText()) {
        if (!DataSource) throw Exception("Datasource Not Assigned");
        // Formatted text goes back as formatted text. An untouched text
        // keeps the field's own bytes, and an edited one the line breaks
        // the field's text has: the memo gives them out as CR LF.
        const std::string value = ViewText();
        // Edit is called just when there is a change to store, so merely looking at a text leaves
        // the dataset's state alone. It comes before SetAsString because a field takes a new value
        // only while its dataset is being edited.
        if (TextWritable() && value != FShownText) {
            DataSource->GetDataSet()->Edit();
            Field->SetAsString(FView == TView::Text ? KeepLineBreaks(Field->GetAsString(), value) : value);
        }
    } else if (FView == TView::Picture && FPictureChanged && DataSource && DataSource->GetDataSet()) {
        // An untouched picture is not written again: a bitmap behind an
        // embedded object's header would lose the header.
        TDataSet* dataSet = DataSource->GetDataSet();
        // Unlike the text branch, this one does not call Edit: a picture goes only into a record
        // already being edited or inserted.
        if (dataSet->GetState() == dsEdit || dataSet->GetState() == dsInsert) {
            TGraphic* graphic = DBImage->GetPicture()->GetGraphic();
            if (FJpeg) {
                // Written into the field from its start; a failure is ignored.
                try {
                    std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(Field, bmWrite);
                    if (graphic) graphic->SaveToStream(stream.get());
                } catch (const Exception&) {
                }
            } else {
                // The field holds a bitmap or a JPEG, the kinds its readers
                // show: another picture (an icon opened from a file) goes
                // in as a bitmap of its pixels, not as its own file.
                TBitmap bitmap;
                // The bitmap is declared outside this block because graphic points at it until the
                // stream is written. A bitmap, an empty graphic or none at all passes through
                // unchanged.
                if (graphic && !dynamic_cast<TBitmap*>(graphic) && !graphic->GetEmpty()) {
                    bitmap.Assign(graphic);
                    graphic = &bitmap;
                }
                TField* target = dataSet->FieldByName(Field->GetFieldName());
                std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(target, bmWrite);
                // After Clear there is no graphic: the stream has been opened for writing but
                // receives nothing.
                if (graphic) graphic->SaveToStream(stream.get());
            }
        }
    }
    SetModalResult(mrYes);
}

std::string TGdDBGridCtlsForm::ViewText() {
    if (FView == TView::Formatted) return RichEdit1->GetRichText();
    return FView == TView::Text ? Memo1->GetText() : std::string();
}

void TGdDBGridCtlsForm::CancelBtnClick() { SetModalResult(mrCancel); }

void TGdDBGridCtlsForm::KeyPressed(char16_t& key) {
    if (key == 27) SetModalResult(mrCancel);
}

void TGdDBGridCtlsForm::SaveAsBtnClick() {
    TCustomMemo* text = ShownText();
    if (!text || !SaveAsDialog->Execute()) return;
    std::string content;
    // Every line gets a CR LF, the last one included: the two lines "a" and "b" give six bytes.
    for (int i = 0; i < text->GetLines()->GetCount(); ++i) content += text->GetLines()->Get(i) + "\r\n";
    TFileStream file(SaveAsDialog->FileName, fmCreate);
    file.WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
    file.Flush();
    MessageDlg(SaveAsDialog->FileName + " Saved !", TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TGdDBGridCtlsForm::PrintBtnClick() {
    TCustomMemo* text = ShownText();
    if (!text || !PrintDialog->Execute()) return;
    if (FView == TView::Formatted) {
        RichEdit1->Print(CaptionText);
        return;
    }
    // With no lines no document is begun, so an empty text sends nothing to the printer.
    if (text->GetLines()->GetCount() == 0) return;
    TPrinter* printer = Printer();
    try {
        printer->Title = CaptionText;
        printer->BeginDoc();
        TCanvas* canvas = printer->GetCanvas();
        const int lineHeight = std::max(1, canvas->TextHeight("Wg"));
        int y = 0;
        for (int i = 0; i < text->GetLines()->GetCount(); ++i) {
            // A line that would cross the bottom edge starts a new page. With a page height of 100
            // and lines of 30, three fit at 0, 30 and 60; the fourth would end at 120 and goes to
            // the top of the next page.
            if (y + lineHeight > printer->GetPageHeight()) {
                printer->NewPage();
                y = 0;
            }
            canvas->TextOut(0, y, text->GetLines()->Get(i));
            y += lineHeight;
        }
        printer->EndDoc();
    } catch (const EInOutError&) {
        // The error may come before a job has started, so Abort is called only while printing.
        if (printer->GetPrinting()) printer->Abort();
        MessageDlg("Error Printing Text.", TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
}

void TGdDBGridCtlsForm::OpenPicture() {
    if (!OpenDialog->Execute()) return;
    // A file is read within the bound of the pictures the record shows.
    DBImage->GetPicture()->MaxPixels = kDBImageMaxPixels;
    DBImage->GetPicture()->LoadFromFile(OpenDialog->FileName);
    // Set after the load, so a file that raises does not mark the picture as changed.
    FPictureChanged = true;
    // Worked out anew, because the file's format may differ from the field's: a bitmap opened over
    // a JPEG has to take the bitmap path on Ok.
    FJpeg = dynamic_cast<TJPEGImage*>(DBImage->GetPicture()->GetGraphic()) != nullptr;
    FitImage();
}

void TGdDBGridCtlsForm::SavePicture() {
    if (!SaveDialog->Execute()) return;
    DBImage->GetPicture()->SaveToFile(SaveDialog->FileName);
    MessageDlg(SaveDialog->FileName + " Saved !", TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TGdDBGridCtlsForm::ClearPicture() {
    DBImage->GetPicture()->SetGraphic(nullptr);
    FPictureChanged = true;
    FitImage();
}

void TGdDBGridCtlsForm::FitImage() {
    ScrollBox1->ScrollTo(0, 0);
    // Never smaller than 1 by 1, the size a cleared picture leaves the image with.
    DBImage->SetBounds(0, 0, std::max(1, DBImage->GetPicture()->GetWidth()),
                       std::max(1, DBImage->GetPicture()->GetHeight()));
    ScrollBox1->UpdateScrollRange();
}

// Cuts the visible opaque controls that have no window of their own out of the clip region, then
// fills what remains with the form's colour, so that they are not painted over and do not flicker.
// Child windows are passed over.
void TGdDBGridCtlsForm::WMEraseBkgnd(TMessage& message) {
    if (HDC dc = reinterpret_cast<HDC>(message.WParam)) {
        const int saved = SaveDC(dc);
        bool anythingLeft = true;
        for (int i = 0; i < GetControlCount() && anythingLeft; ++i) {
            TControl* c = GetControl(i);
            if (dynamic_cast<TWinControl*>(c) || !c->GetVisible() ||
                !c->ControlStyle.Contains(TControlStyleFlag::csOpaque))
                continue;
            const TRect r = c->GetBoundsRect();
            // NULLREGION means that nothing is left to paint: the loop stops and the fill is
            // skipped.
            anythingLeft = ExcludeClipRect(dc, r.Left, r.Top, r.Right, r.Bottom) != NULLREGION;
        }
        if (anythingLeft) {
            TCanvas canvas;
            canvas.SetHandle(dc);
            canvas.GetBrush()->SetColor(GetColor());
            canvas.GetBrush()->SetStyle(TBrushStyle::bsSolid);
            canvas.FillRect(GetClientRect());
            // The device context came with the message, so the canvas lets go of it before it is
            // destroyed.
            canvas.SetHandle(nullptr);
        }
        RestoreDC(dc, saved);
    }
    // A non-zero result tells Windows that the background has been dealt with.
    message.Result = 1;
}
