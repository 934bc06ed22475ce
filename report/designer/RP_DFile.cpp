// The designer's File commands: new, new from a template, open, save, save
// as a report or a template, preview; and the two template dialogs.
#include "report/designer/RP_DCtrl.h"
#include "report/designer/RP_DFile.h"

#include <filesystem>
#include <memory>

#include "gui/DialogSeam.h"
#include "gui/Dialogs.h"
#include "report/RP_Page.h"
#include "report/RP_Report.h"
#include "report/RP_Stream.h"
#include "report/designer/RP_Desgn.h"
#include "rtl/SysUtils.h"

namespace fs = std::filesystem;

// Runs the designer's file commands and the two template dialogs. Commands that replace the report
// clear the undo lists, set the file name and show page 0. The name "Untitled" marks a report
// without a file, and a save then goes on to the save dialog. This flag tells AskToSave whether
// the save it started was completed: N20Click clears it at the start and sets it after writing, so
// a cancelled dialog also stops the command that asked.
bool rpDesignerSaved = false;

namespace {

// Each filter is a description and a pattern. N20Click joins the two, so index 1 in its dialog is
// the report and 2 the template.
const char* const ReportFilter = "DovoRurazu form (*.rlf)|*.rlf";
const char* const TemplateFilter = "DovoRurazu template (*.rlt)|*.rlt";

// The template folder with its delimiter; empty for the current folder.
std::string TemplateFolder()
{
    // An empty folder gets no delimiter, as a delimiter alone would name the root.
    return rpTemplateDir.empty() ? std::string() : IncludeTrailingPathDelimiter(rpTemplateDir);
}

}  // namespace

// ---------------------------------------------------------------------------
// Template dialogs

TrpTemplForm::TrpTemplForm(TComponent* owner) : TForm(owner)
{
    SetName("rpTemplForm");
    SetCaption("New report");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(380);
    SetClientHeight(230);
    LB1 = new TListBox(this);
    LB1->SetName("LB1");
    LB1->SetParent(this);
    LB1->SetBounds(8, 8, 150, 214);
    LB1->OnClick = [this](TObject*) { ListClick(); };
    // A double click answers OK only under the same condition as the button.
    LB1->OnDblClick = [this](TObject*) {
        if (Button1->GetEnabled()) SetModalResult(mrOk);
    };
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(this);
    GroupBox1->SetCaption("Description");
    GroupBox1->SetBounds(166, 8, 206, 180);
    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(GroupBox1);
    Memo1->SetBounds(8, 18, 120, 154);
    Memo1->SetReadOnly(true);
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(GroupBox1);
    Image1->SetBounds(134, 18, 64, 64);
    rpOkCancel(this, Button1, Button2, 216, 196);
    // The list is read on showing and again on each activation, and each reading drops the choice
    // and disables OK.
    OnActivate = [this](TObject*) { Fill(); };
    OnShow = [this](TObject*) { Fill(); };
}

void TrpTemplForm::Fill()
{
    // Kept in a field so that ListClick and TemplateFileName build paths from the folder that was
    // listed.
    FFolder = TemplateFolder();
    LB1->Clear();
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    const fs::path dir = FFolder.empty() ? fs::current_path(ec) : fs::path(FFolder);
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_directory(ec)) continue;
        // Only the stem is listed, so "sales.rlt" shows as "sales"; the extension is put back when
        // a path is built.
        if (entry.path().extension() == ".rlt") LB1->GetItems()->Add(entry.path().stem().string());
    }
    Memo1->GetLines()->Clear();
    Image1->GetPicture()->SetGraphic(nullptr);
    Button1->SetEnabled(false);
}

void TrpTemplForm::ListClick()
{
    const int i = LB1->GetItemIndex();
    Button1->SetEnabled(i >= 0);
    if (i < 0 || !rpCurReport) return;
    TBitmap bitmap;
    TStringList lines;
    // The last argument is false for this preview, which asks for the comment and picture;
    // N23Click passes true and null for both.
    rpCurReport->LoadTemplate(FFolder + LB1->GetItems()->Get(i) + ".rlt", &lines, &bitmap, false);
    Memo1->GetLines()->Assign(&lines);
    // Without this case the picture of the template chosen before would stay on show.
    if (bitmap.GetEmpty())
        Image1->GetPicture()->SetGraphic(nullptr);
    else
        Image1->GetPicture()->SetGraphic(&bitmap);
}

// Empty when nothing is chosen, which N23Click tests before it touches the report.
std::string TrpTemplForm::TemplateFileName()
{
    const int i = LB1->GetItemIndex();
    return i < 0 ? std::string() : FFolder + LB1->GetItems()->Get(i) + ".rlt";
}

TrpTemplNewForm::TrpTemplNewForm(TComponent* owner) : TForm(owner)
{
    SetName("rpTemplNewForm");
    SetCaption("New report template");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetClientWidth(330);
    SetClientHeight(200);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetCaption("&Comment");
    label->SetBounds(8, 6, 120, 14);
    Memo1 = new TMemo(this);
    Memo1->SetName("Memo1");
    Memo1->SetParent(this);
    Memo1->SetBounds(8, 22, 200, 170);
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetParent(this);
    GroupBox1->SetCaption("Icon");
    GroupBox1->SetBounds(216, 16, 106, 110);
    Image1 = new TImage(this);
    Image1->SetName("Image1");
    Image1->SetParent(GroupBox1);
    Image1->SetBounds(8, 18, 64, 64);
    // The limit is in place before Button3 can load a file.
    Image1->GetPicture()->MaxPixels = kMaxPicturePixels;
    Button3 = new TButton(this);
    Button3->SetParent(GroupBox1);
    Button3->SetCaption("&File...");
    Button3->SetBounds(8, 84, 90, 22);
    Button3->OnClick = [this](TObject*) {
        TOpenDialog dialog(nullptr);
        dialog.Filter = "Bitmap file (*.bmp)|*.bmp";
        if (dialog.Execute()) Image1->GetPicture()->LoadFromFile(dialog.FileName);
    };
    // Stacked, so Cancel stands at the same left, 31 lower, at 167.
    rpOkCancel(this, Button1, Button2, 247, 136, true);
    OnShow = [this](TObject*) {
        Memo1->GetLines()->Clear();
        Image1->GetPicture()->SetGraphic(nullptr);
    };
    // A comment the template file cannot hold (a line or a count of lines
    // past its 16-bit lengths) is refused here, not when the file is
    // written and the comment lost.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        // Only OK is checked; Cancel closes whatever the comment holds.
        if (GetModalResult() != mrOk) return;
        const std::vector<std::string> lines = Memo1->GetLines()->ToVector();
        std::string fault;
        if (lines.size() > static_cast<std::size_t>(rpMaxMemoLines))
            fault = "Comment has too many lines for a report file (" + std::to_string(lines.size()) +
                    " lines, at most 65535)";
        // Stops at the first fault, and does not start if there are too many lines. Lines are
        // counted from 1 in the message.
        for (std::size_t i = 0; i < lines.size() && fault.empty(); ++i)
            fault = rpStoredTextFault("Comment line " + std::to_string(i + 1), lines[i]);
        if (fault.empty()) return;
        // The form stays open with its text, so the comment can be shortened.
        canClose = false;
        if (Application) Application->MessageBox(fault, "Error", MB_OK | MB_ICONSTOP);
    };
}

// ---------------------------------------------------------------------------
// Commands

bool TrpDesignerForm::AskToSave()
{
    // True means the caller may go on, either because nothing is unsaved or because the user gave
    // up the changes.
    if (!FileModified) return true;
    TMessageRequest request;
    request.Caption = "Confirm";
    request.Text = "Save changes to " + ExtractFileName(FileName) + "?";
    request.DlgType = TMsgDlgType::mtConfirmation;
    request.Buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    const TModalResult answer = GetDialogResponder()->Message(request);
    if (answer == mrCancel) return false;
    if (answer == mrYes) {
        FileBtn3Click(this);
        return rpDesignerSaved;
    }
    return true;
}

void TrpDesignerForm::FileBtn1Click(TObject*)
{
    if (!rpCurReport || !AskToSave()) return;
    // The entries refer to objects and pages that are about to go.
    ClearUndo();
    ClearRedo();
    rpCurReport->Pages->Clear();
    // The designer needs a page to show, so an empty report still has one.
    rpCurReport->Pages->Add();
    SetCurrentPage(0);
    SetFileName("Untitled");
    FileModified = false;
}

void TrpDesignerForm::N23Click(TObject*)
{
    if (!rpCurReport) return;
    std::unique_ptr<TrpTemplForm> form(new TrpTemplForm(nullptr));
    if (form->ShowModal() != mrOk) return;
    const std::string name = form->TemplateFileName();
    if (name.empty()) return;
    ClearUndo();
    ClearRedo();
    rpCurReport->LoadTemplate(name, nullptr, nullptr, true);
    // The template's own name is not taken over, so a later save asks for a name instead of
    // writing over the template.
    SetFileName("Untitled");
    SetCurrentPage(0);
}

void TrpDesignerForm::FileBtn2Click(TObject*)
{
    if (!rpCurReport || !AskToSave()) return;
    TOpenDialog dialog(nullptr);
    dialog.Filter = ReportFilter;
    if (!dialog.Execute()) return;
    // A file that does not load leaves the report, its name, the undo
    // history and the modified mark as they were: a Save afterwards writes
    // the report still shown, under its own name.
    rpCurReport->LoadFromFile(dialog.FileName);
    if (!rpCurReport->LoadOK) return;
    ClearUndo();
    ClearRedo();
    SetFileName(dialog.FileName);
    FileModified = false;
    // The former page number may not exist in the new report, so the first page is shown.
    SetCurrentPage(0);
}

void TrpDesignerForm::FileBtn3Click(TObject*)
{
    if (!rpCurReport) return;
    if (FileName == "Untitled") {
        N20Click(this);
        return;
    }
    rpCurReport->SaveToFile(FileName);
    // Cleared after the write, so an exception from SaveToFile leaves the report marked as
    // modified.
    FileModified = false;
    rpDesignerSaved = true;
}

void TrpDesignerForm::N20Click(TObject*)
{
    rpDesignerSaved = false;
    if (!rpCurReport) return;
    TSaveDialog dialog(nullptr);
    dialog.Filter = std::string(ReportFilter).append("|").append(TemplateFilter);
    dialog.FileName = FileName;
    dialog.FilterIndex = 1;
    if (!dialog.Execute()) return;
    if (dialog.FilterIndex != 2) {
        // The extension follows the chosen filter, not the typed name: "sales.txt" is written as
        // "sales.rlf".
        const std::string name = ChangeFileExt(dialog.FileName, ".rlf");
        rpCurReport->SaveToFile(name);
        SetFileName(name);
        FileModified = false;
        rpDesignerSaved = true;
        return;
    }
    // Only the file name of the dialog's answer is used; the template goes to the template folder
    // whatever folder was picked.
    const std::string name = TemplateFolder() + ExtractFileName(ChangeFileExt(dialog.FileName, ".rlt"));
    std::unique_ptr<TrpTemplNewForm> form(new TrpTemplNewForm(nullptr));
    if (form->ShowModal() != mrOk) return;
    // Null when no picture was loaded or it is not a bitmap.
    TBitmap* bitmap = dynamic_cast<TBitmap*>(form->Image1->GetPicture()->GetGraphic());
    rpCurReport->SaveTemplate(name, form->Memo1->GetLines(), bitmap);
    // FileName and FileModified stay as they were, since this wrote a template and not the
    // report's own file.
    rpDesignerSaved = true;
}

void TrpDesignerForm::FileBtn4Click(TObject*)
{
    TrpReport* report = rpCurReport;
    // A composite report is not previewed from here.
    if (!report || dynamic_cast<TrpCompositeReport*>(report)) return;
    const bool modal = report->ModalPreview;
    const bool inspector = Inspector->GetVisible();
    Inspector->Hide();
    // Modal, so that ShowReport returns only after the preview is closed and the restoring below
    // does not come too early.
    report->ModalPreview = true;
    auto restore = [&] {
        if (inspector) Inspector->Show();
        report->ModalPreview = modal;
        SetCurrentPage(0);
    };
    try {
        report->ShowReport();
    } catch (...) {
        // The inspector, the report's own preview setting and the page come back on failure too,
        // and the exception then goes on to the caller.
        restore();
        throw;
    }
    restore();
}
