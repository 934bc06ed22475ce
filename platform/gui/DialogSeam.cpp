/*
 * Asks the program's modal questions (messages, text input, files, folders, colours, fonts)
 * through Qt dialogs, and also opens help files and answers for popup menus. GetDialogResponder
 * hands out the object that answers: the one installed by SetDialogResponder or, while none is, a
 * shared Qt responder. The Qt responder turns a request into a dialog with the help of the free
 * functions for captions, button order, filters and text, runs it and turns the outcome back into
 * the caller's terms. When the user cancels, the caller's output arguments stay as they were. On
 * the offscreen platform the dialogs throw instead of opening, while a popup menu closes with
 * nothing chosen.
 */
#include "gui/DialogSeam.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <map>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "gui/QtSupport.h"
#include "rtl/SysUtils.h"

// Help answers no question, so it maps to mrNone; the return after the switch gives the same for a
// value outside the enumeration.
TModalResult ButtonModalResult(TMsgDlgBtn button) {
    switch (button) {
        case TMsgDlgBtn::mbYes: return mrYes;
        case TMsgDlgBtn::mbNo: return mrNo;
        case TMsgDlgBtn::mbOK: return mrOk;
        case TMsgDlgBtn::mbCancel: return mrCancel;
        case TMsgDlgBtn::mbAbort: return mrAbort;
        case TMsgDlgBtn::mbRetry: return mrRetry;
        case TMsgDlgBtn::mbIgnore: return mrIgnore;
        case TMsgDlgBtn::mbAll: return mrAll;
        case TMsgDlgBtn::mbNoToAll: return mrNoToAll;
        case TMsgDlgBtn::mbYesToAll: return mrYesToAll;
        case TMsgDlgBtn::mbHelp: return mrNone;
    }
    return mrNone;
}

std::string ButtonCaption(TMsgDlgBtn button) {
    switch (button) {
        case TMsgDlgBtn::mbYes: return "&Sim";
        case TMsgDlgBtn::mbNo: return "&Não";
        case TMsgDlgBtn::mbOK: return "OK";
        case TMsgDlgBtn::mbCancel: return "Cancelar";
        case TMsgDlgBtn::mbAbort: return "&Abortar";
        case TMsgDlgBtn::mbRetry: return "&Repetir";
        case TMsgDlgBtn::mbIgnore: return "&Ignorar";
        case TMsgDlgBtn::mbAll: return "&Todos";
        case TMsgDlgBtn::mbNoToAll: return "N&ão para todos";
        case TMsgDlgBtn::mbYesToAll: return "Sim para &todos";
        case TMsgDlgBtn::mbHelp: return "&Ajuda";
    }
    return {};
}

// A set has no order of its own, so the buttons come out in the order the enumeration declares
// them. mbHelp is the upper bound: a button declared after it would be left out.
std::vector<TMsgDlgBtn> ButtonsInOrder(TMsgDlgButtons buttons) {
    std::vector<TMsgDlgBtn> result;
    for (int b = 0; b <= static_cast<int>(TMsgDlgBtn::mbHelp); ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b))) result.push_back(static_cast<TMsgDlgBtn>(b));
    return result;
}

// Takes description and pattern pairs separated by bars and gives Qt's form:
// "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*.*)". An empty filter gives an
// empty string, and a last part without a partner is dropped.
std::string FilterToQt(const std::string& filter) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes size() so that a bar at the very end still yields an empty last part;
    // substr accepts a start equal to the size.
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string result;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        // A description that already names its patterns in parentheses
        // ("Report (*.rlf)") does not name them twice; the patterns Qt
        // filters by are the real ones, in their own letter case.
        std::string description = parts[i];
        const std::string shown = " (" + patterns + ")";
        // The length is tested first because the unsigned subtraction would wrap for a shorter
        // description. With "Report (*.rlf)" and the pattern "*.RLF", 14 - 8 leaves "Report", and
        // the result reads "Report (*.RLF)".
        if (description.size() >= shown.size() &&
            LowerCase(description.substr(description.size() - shown.size())) == LowerCase(shown))
            description.erase(description.size() - shown.size());
        if (!result.empty()) result += ";;";
        result += description + shown;
    }
    return result;
}

// Lets a long unbroken run, such as a path, wrap in the box: a run of more than MessageRunLimit
// characters gets an invisible zero-width space between its characters. Blanks and shorter runs
// are copied byte for byte, so ordinary text comes back unchanged.
std::string MessageBoxText(const std::string& text) {
    // UTF-8 characters: a byte that does not continue a sequence starts one.
    auto startsCharacter = [](unsigned char c) { return (c & 0xC0) != 0x80; };
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string shown;
    shown.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        if (blank(static_cast<unsigned char>(text[at]))) {
            shown += text[at++];
            continue;
        }
        // The character at this position is not blank, so the run has at least one byte and the
        // outer loop always advances.
        size_t end = at;
        int characters = 0;
        while (end < text.size() && !blank(static_cast<unsigned char>(text[end]))) {
            if (startsCharacter(static_cast<unsigned char>(text[end]))) ++characters;
            ++end;
        }
        if (characters <= MessageRunLimit) {
            shown.append(text, at, end - at);
        } else {
            for (size_t i = at; i < end; ++i) {
                // The break goes before a character's first byte, never inside its sequence, and
                // not before the run's first character: a long run of n characters gets n - 1
                // breaks.
                if (i > at && startsCharacter(static_cast<unsigned char>(text[i]))) shown += "\u200B";
                shown += text[i];
            }
        }
        at = end;
    }
    return shown;
}

namespace {

// Nobody can answer a dialog on the offscreen platform: say so instead of
// waiting for ever.
void RefuseOffscreen(const std::string& what) {
    // The platform's name is known only once the application object exists, and the widgets built
    // after this check need that object too.
    EnsureQtApplication();
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        throw EInvalidOperation("Diálogo sem resposta na plataforma offscreen: " + what);
}

// The role only guides Qt in placing the buttons and finding an escape button; the answer comes
// from ButtonModalResult. OK, Retry and Ignore fall to the default.
QMessageBox::ButtonRole RoleOf(TMsgDlgBtn button) {
    switch (button) {
        case TMsgDlgBtn::mbYes:
        case TMsgDlgBtn::mbAll:
        case TMsgDlgBtn::mbYesToAll: return QMessageBox::YesRole;
        case TMsgDlgBtn::mbNo:
        case TMsgDlgBtn::mbNoToAll: return QMessageBox::NoRole;
        case TMsgDlgBtn::mbCancel:
        case TMsgDlgBtn::mbAbort: return QMessageBox::RejectRole;
        case TMsgDlgBtn::mbHelp: return QMessageBox::HelpRole;
        default: return QMessageBox::AcceptRole;
    }
}

// The OK and Cancel buttons of a standard Qt dialog in the platform's words.
void PortugueseButtons(QDialog* dialog) {
    // The boxes are searched for among the dialog's children, so the dialog must already be built;
    // one without such a box or button is left as it is.
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText(QStringLiteral("OK"));
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setText(QStringLiteral("Cancelar"));
    }
}

}  // namespace

// Plain text keeps a message holding "<b>" or other markup as written; by default Qt guesses the
// format from the content.
void SetMessageBoxText(QMessageBox& box, const std::string& text) {
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(MessageBoxText(text)));
}

void SetInputBoxPrompt(QInputDialog& dialog, const std::string& prompt) {
    // The box makes its label with the first prompt it is given.
    dialog.setLabelText(QString());
    // The dialog does not expose its label, so it is found among the children and made plain
    // before the real prompt arrives; otherwise markup in a prompt would be interpreted.
    for (QLabel* label : dialog.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    dialog.setLabelText(ToQString(prompt));
}

namespace {

// Holds no state between calls: each dialog lives on the stack of its method and blocks until it
// is closed, so one instance can serve the whole program.
class TQtDialogResponder : public TDialogResponder {
public:
    TModalResult Message(const TMessageRequest& request) override {
        RefuseOffscreen(request.Text);
        QMessageBox box;
        box.setWindowTitle(ToQString(request.Caption));
        SetMessageBoxText(box, request.Text);
        switch (request.DlgType) {
            case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
            case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
            case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
            case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
            default: box.setIcon(QMessageBox::NoIcon); break;
        }
        // Buttons with captions of our own have no standard Qt result, so the answer is looked up
        // by the button clicked.
        std::map<QAbstractButton*, TModalResult> results;
        QPushButton* escape = nullptr;
        QPushButton* first = nullptr;
        for (TMsgDlgBtn button : ButtonsInOrder(request.Buttons)) {
            QPushButton* b = box.addButton(ToQString(ButtonCaption(button)), RoleOf(button));
            results[b] = ButtonModalResult(button);
            if (!first) first = b;
            // Esc and the window's close button answer Cancel when there is one, otherwise No.
            // Cancel replaces a No chosen earlier, and No never replaces Cancel.
            if (button == TMsgDlgBtn::mbCancel || (button == TMsgDlgBtn::mbNo && !escape)) escape = b;
            // The mrNone test matters because Help also maps to mrNone: without it, a request
            // naming no default would make Help the default button.
            if (request.DefaultResult != mrNone && ButtonModalResult(button) == request.DefaultResult)
                box.setDefaultButton(b);
        }
        // A lone button is also the escape, so closing a box that has just OK returns mrOk.
        if (!escape && results.size() == 1) escape = first;
        if (escape) box.setEscapeButton(escape);
        box.exec();
        // clickedButton is null when the box closes without a button, which counts as mrCancel.
        auto it = results.find(box.clickedButton());
        return it == results.end() ? mrCancel : it->second;
    }

    bool InputQuery(const TInputRequest& request, std::string& value) override {
        RefuseOffscreen(request.Prompt);
        QInputDialog dialog;
        dialog.setWindowTitle(ToQString(request.Caption));
        SetInputBoxPrompt(dialog, request.Prompt);
        dialog.setTextValue(ToQString(request.Value));
        dialog.setOkButtonText(QStringLiteral("OK"));
        dialog.setCancelButtonText(QStringLiteral("Cancelar"));
        // The edit starts from request.Value; value is written only on acceptance, and an accepted
        // empty text still returns true.
        if (dialog.exec() != QDialog::Accepted) return false;
        value = FromQString(dialog.textValue());
        return true;
    }

    bool FileDialog(const TFileRequest& request, std::vector<std::string>& files, int& filterIndex) override {
        RefuseOffscreen(request.Title);
        QFileDialog dialog(nullptr, ToQString(request.Title), ToQString(request.InitialDir),
                           ToQString(FilterToQt(request.Filter)));
        dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // MultiSelect is tested first because its mode already demands existing files; AnyFile
        // also lets a new name be typed.
        if (request.MultiSelect) dialog.setFileMode(QFileDialog::ExistingFiles);
        else if (request.FileMustExist) dialog.setFileMode(QFileDialog::ExistingFile);
        else dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(ToQString(request.DefaultExt));
        const QStringList filters = dialog.nameFilters();
        // FilterIndex counts from 1, so 2 selects filters.at(1). Zero or an index past the end
        // leaves Qt's own choice.
        if (request.FilterIndex >= 1 && request.FilterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(request.FilterIndex - 1));
        if (!request.FileName.empty()) dialog.selectFile(ToQString(request.FileName));
        dialog.setLabelText(QFileDialog::Accept, request.Save ? QStringLiteral("Salvar") : QStringLiteral("Abrir"));
        dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
        if (dialog.exec() != QDialog::Accepted) return false;
        files.clear();
        for (const QString& f : dialog.selectedFiles()) files.push_back(FromQString(f));
        // Back to counting from 1: the second filter gives 1 + 1 = 2, and one not found gives -1 +
        // 1 = 0.
        filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return !files.empty();
    }

    bool BrowseFolder(const TFolderRequest& request, std::string& folder) override {
        RefuseOffscreen(request.Title);
        // Root serves only as the place to open when no start folder is given.
        const QString start = ToQString(request.StartFolder.empty() ? request.Root : request.StartFolder);
        const QString chosen = QFileDialog::getExistingDirectory(nullptr, ToQString(request.Title), start);
        if (chosen.isEmpty()) return false;
        folder = FromQString(chosen);
        return true;
    }

    bool ColorDialog(const TColorRequest& request, TColor& color) override {
        RefuseOffscreen("Cor");
        InstallQtTranslations();
        // clNone is no colour the dialog could show, so the choice starts from black.
        QColorDialog dialog(ToQColor(request.Color == clNone ? clBlack : request.Color));
        dialog.setWindowTitle(QStringLiteral("Cor"));
        PortugueseButtons(&dialog);
        if (dialog.exec() != QDialog::Accepted) return false;
        color = FromQColor(dialog.selectedColor());
        return true;
    }

    bool FontDialog(TFont* font) override {
        RefuseOffscreen("Fonte");
        InstallQtTranslations();
        QFont start(ToQString(font->GetName()));
        // Qt rejects point sizes below 1, so a size of 0 or -8 starts the dialog at 1.
        start.setPointSize(std::max(1, font->GetSize()));
        const TFontStyles style = font->GetStyle();
        start.setBold(style.Contains(TFontStyle::fsBold));
        start.setItalic(style.Contains(TFontStyle::fsItalic));
        start.setUnderline(style.Contains(TFontStyle::fsUnderline));
        start.setStrikeOut(style.Contains(TFontStyle::fsStrikeOut));
        QFontDialog dialog(start);
        dialog.setWindowTitle(QStringLiteral("Fonte"));
        PortugueseButtons(&dialog);
        if (dialog.exec() != QDialog::Accepted) return false;
        const QFont chosen = dialog.selectedFont();
        font->SetName(FromQString(chosen.family()));
        // pointSize is -1 for a font measured in pixels; the font then keeps its size.
        if (chosen.pointSize() > 0) font->SetSize(chosen.pointSize());
        // Built from an empty set so that a style switched off in the dialog is also removed from
        // the font.
        TFontStyles chosenStyle;
        if (chosen.bold()) chosenStyle.Include(TFontStyle::fsBold);
        if (chosen.italic()) chosenStyle.Include(TFontStyle::fsItalic);
        if (chosen.underline()) chosenStyle.Include(TFontStyle::fsUnderline);
        if (chosen.strikeOut()) chosenStyle.Include(TFontStyle::fsStrikeOut);
        font->SetStyle(chosenStyle);
        return true;
    }

    // The help file goes to the desktop's viewer for its kind of file; no
    // viewer of ours finds topics in it.
    bool ShowHelp(const THelpRequest& request) override {
        RefuseOffscreen("Ajuda");
        // True means only that the desktop accepted the request, not that the viewer showed the
        // file.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(request.FileName)));
    }

    // Nobody can pick from a menu on the offscreen platform: it closes at
    // once, as if cancelled.
    bool PopupMenu(const TPopupRequest&, TMenuItem*& chosen) override {
        EnsureQtApplication();
        // False says the menu was not handled here and leaves chosen alone; true with a null
        // chosen means it closed without a pick.
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) return false;
        chosen = nullptr;
        return true;
    }
};

// Built on first use and kept until the program ends, so the pointer GetDialogResponder returns
// stays valid.
TQtDialogResponder& DefaultResponder() {
    static TQtDialogResponder responder;
    return responder;
}

// Returns a reference so that SetDialogResponder can assign through it; null stands for the
// default responder.
TDialogResponder*& CurrentResponder() {
    static TDialogResponder* current = nullptr;
    return current;
}

}  // namespace

TDialogResponder* GetDialogResponder() {
    // Every modal question starts here. Like a modal window, it takes the
    // mouse from whoever holds it: the button release that would end a press
    // goes to the question, and a capture left behind would swallow the
    // next click on the window.
    CancelMouseCapture();
    // Read afresh on each call, so a change of responder takes effect for callers that ask again;
    // the result is never null.
    TDialogResponder* current = CurrentResponder();
    return current ? current : &DefaultResponder();
}

// Returns the previous responder, null if the default was in use, so that a caller can put it back
// later. Nothing is deleted here: the installed object stays the caller's and must live for as
// long as it is installed.
TDialogResponder* SetDialogResponder(TDialogResponder* responder) {
    TDialogResponder* previous = CurrentResponder();
    CurrentResponder() = responder;
    return previous;
}
