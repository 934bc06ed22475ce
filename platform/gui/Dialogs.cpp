/*
 * Each question is turned into a request struct and handed to the responder in use, and the answer
 * is copied back into the caller's variable or the dialog object's properties. The responder is
 * fetched anew for each question, so one installed between two questions answers the second.
 * Answers are collected in locals first, so a cancel leaves the caller's text or folder and the
 * dialog's files, colour and font as they were. The dialog classes also call OnShow before asking
 * and OnClose after, whether or not the user confirmed.
 */
#include "gui/Dialogs.h"

#include "gui/Forms.h"

TModalResult MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    TMessageRequest request;
    switch (type) {
        case TMsgDlgType::mtWarning: request.Caption = "Aviso"; break;
        case TMsgDlgType::mtError: request.Caption = "Erro"; break;
        case TMsgDlgType::mtInformation: request.Caption = "Informação"; break;
        case TMsgDlgType::mtConfirmation: request.Caption = "Confirmação"; break;
        default: request.Caption = Application ? Application->GetTitle() : std::string(); break;
    }
    request.Text = message;
    request.DlgType = type;
    request.Buttons = buttons;
    // The first match wins: Yes with No gives mrYes, Abort with Retry and Ignore gives mrRetry. A
    // set with none of the three, such as No with Cancel, leaves DefaultResult at mrNone.
    if (buttons.Contains(TMsgDlgBtn::mbOK)) request.DefaultResult = mrOk;
    else if (buttons.Contains(TMsgDlgBtn::mbYes)) request.DefaultResult = mrYes;
    else if (buttons.Contains(TMsgDlgBtn::mbRetry)) request.DefaultResult = mrRetry;
    return GetDialogResponder()->Message(request);
}

void ShowMessage(const std::string& message) {
    TMessageRequest request;
    request.Caption = Application ? Application->GetTitle() : std::string();
    request.Text = message;
    request.DlgType = TMsgDlgType::mtCustom;
    request.Buttons = {TMsgDlgBtn::mbOK};
    request.DefaultResult = mrOk;
    GetDialogResponder()->Message(request);
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TInputRequest request{caption, prompt, value};
    // The responder writes into a copy, so text it stored before reporting a cancel never reaches
    // value.
    std::string answer = value;
    if (!GetDialogResponder()->InputQuery(request, answer)) return false;
    value = answer;
    return true;
}

std::string InputBox(const std::string& caption, const std::string& prompt, const std::string& def) {
    std::string value = def;
    return InputQuery(caption, prompt, value) ? value : def;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
    // directory serves both ways: it is the folder selected at first and, after OK, the result.
    TFolderRequest request{caption, root, directory};
    std::string chosen;
    if (!GetDialogResponder()->BrowseFolder(request, chosen)) return false;
    directory = chosen;
    return true;
}

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), FFiles(new TStringList) {}

TOpenDialog::~TOpenDialog() { delete FFiles; }

bool TOpenDialog::Execute() { return DoExecute(false); }

bool TSaveDialog::Execute() { return DoExecute(true); }

bool TOpenDialog::DoExecute(bool save) {
    TFileRequest request;
    request.Save = save;
    request.Title = Title;
    request.InitialDir = InitialDir.empty() ? GetCurrentDir() : InitialDir;
    request.FileName = FileName;
    request.Filter = Filter;
    request.FilterIndex = FilterIndex;
    request.DefaultExt = DefaultExt;
    request.MultiSelect = Options.Contains(TOpenOption::ofAllowMultiSelect);
    request.FileMustExist = Options.Contains(TOpenOption::ofFileMustExist);
    request.PathMustExist = Options.Contains(TOpenOption::ofPathMustExist);
    request.OverwritePrompt = Options.Contains(TOpenOption::ofOverwritePrompt);
    if (OnShow) OnShow(this);
    std::vector<std::string> files;
    int filterIndex = FilterIndex;
    const bool ok = GetDialogResponder()->FileDialog(request, files, filterIndex);
    if (OnClose) OnClose(this);
    // OK without a file counts as a cancel, which also keeps files.front() below valid.
    if (!ok || files.empty()) return false;
    FFiles->Clear();
    for (std::string& file : files) {
        // The loop variable is a reference, so the completed name also reaches FileName below.
        // With DefaultExt "txt", "report" becomes "report.txt" and "report.csv" stays; DefaultExt
        // is written without its dot.
        if (!DefaultExt.empty() && ExtractFileExt(file).empty()) file += "." + DefaultExt;
        FFiles->Add(file);
    }
    FileName = files.front();
    FilterIndex = filterIndex;
    return true;
}

bool TColorDialog::Execute() {
    TColorRequest request;
    request.Color = Color;
    // cdPreventFullOpen wins when both options are set.
    request.FullOpen = Options.Contains(TColorDialogOption::cdFullOpen) &&
                       !Options.Contains(TColorDialogOption::cdPreventFullOpen);
    if (OnShow) OnShow(this);
    TColor chosen = Color;
    const bool ok = GetDialogResponder()->ColorDialog(request, chosen);
    if (OnClose) OnClose(this);
    if (ok) Color = chosen;
    return ok;
}

TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner), FFont(new TFont) {}

TFontDialog::~TFontDialog() { delete FFont; }

bool TFontDialog::Execute() {
    TFont chosen;
    chosen.Assign(FFont);
    if (OnShow) OnShow(this);
    const bool ok = GetDialogResponder()->FontDialog(&chosen);
    if (OnClose) OnClose(this);
    // The choice is copied into the existing font, so a pointer obtained from GetFont stays valid.
    if (ok) FFont->Assign(&chosen);
    return ok;
}
