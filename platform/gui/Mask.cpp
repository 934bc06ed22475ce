/*
 * Puts a masked edit on top of Qt's line edit: the mask string becomes a Qt input mask plus a
 * table telling which shown positions are literals. Reading the text and checking it both go by
 * that table. The mask may come before or after the Qt widget exists; either way it is installed
 * first and the text is put back after it. Leaving the control checks changed text; a refusal
 * throws, takes the focus back and marks the next entry as a return.
 */
#include "gui/Mask.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include "gui/QtSupport.h"

// With '/' as the date separator, "!99/99/0000;1;_" gives the Qt mask "00/00/9999;_" and ten
// entries in Literal, true at positions 2 and 5.
TEditMaskInfo ParseEditMask(const std::string& mask) {
    TEditMaskInfo info;
    // The sections: the mask, whether literals are kept, the blank.
    std::string body = mask;
    const auto first = mask.find(';');
    if (first != std::string::npos) {
        body = mask.substr(0, first);
        const std::string rest = mask.substr(first + 1);
        const auto second = rest.find(';');
        const std::string save = rest.substr(0, second);
        // Only an exact "0" drops the literals; an absent section or other text keeps them.
        info.SaveLiterals = save != "0";
        // Just the first character of the third section counts, and an empty section leaves the
        // default blank.
        if (second != std::string::npos && second + 1 < rest.size()) info.Blank = rest[second + 1];
    }
    const TFormatSettings& settings = FormatSettings();
    std::string qt;
    // Characters that Qt would read as mask codes get a backslash. That backslash is not shown, so
    // Literal still grows by one entry per shown position.
    auto literal = [&](char c) {
        static const std::string special = "AaNnXx90Dd#HhBb><![]{}\\;";
        if (special.find(c) != std::string::npos) qt += '\\';
        qt += c;
        info.Literal.push_back(true);
    };
    size_t i = 0;
    // Skipped here, or it would end up as a literal in the loop.
    if (!body.empty() && body[0] == '!') i = 1;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        switch (c) {
            case '\\':
                if (i + 1 < body.size()) literal(body[++i]);
                break;
            case '>':
                if (i + 1 < body.size() && body[i + 1] == '<') {
                    qt += '!';
                    ++i;
                } else {
                    qt += '>';
                }
                break;
            // Case switches take up no shown position, so they add nothing to Literal.
            case '<': qt += '<'; break;
            case 'L': qt += 'A'; info.Literal.push_back(false); break;
            case 'l': qt += 'a'; info.Literal.push_back(false); break;
            case 'A': qt += 'N'; info.Literal.push_back(false); break;
            case 'a': qt += 'n'; info.Literal.push_back(false); break;
            case 'C': qt += 'X'; info.Literal.push_back(false); break;
            case 'c': qt += 'x'; info.Literal.push_back(false); break;
            // The two digit codes swap: Qt's 9 requires a digit and its 0 allows one to be absent.
            case '0': qt += '9'; info.Literal.push_back(false); break;
            case '9': qt += '0'; info.Literal.push_back(false); break;
            case '#': qt += '#'; info.Literal.push_back(false); break;
            case '/': literal(settings.DateSeparator); break;
            case ':': literal(settings.TimeSeparator); break;
            case '_': literal(' '); break;
            default: literal(c); break;
        }
    }
    info.QtMask = qt + ";" + info.Blank;
    return info;
}

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TCustomMaskEdit::SetEditMask(const std::string& value) {
    if (value == FEditMask) return;
    // Read before FMask changes, because reading from the widget goes by the mask in force.
    const std::string text = GetText();
    FEditMask = value;
    FMask = value.empty() ? TEditMaskInfo{} : ParseEditMask(value);
    ShowLineLayout();
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) {
        // Installing a mask alters the line edit's text; blocked signals keep that from passing as
        // typing. An empty Qt mask turns masking off.
        const QSignalBlocker blocker(edit);
        edit->setInputMask(ToQString(FMask.QtMask));
    }
    SetText(text);
}

void TCustomMaskEdit::InitWidget() {
    const std::string text = FText;
    TCustomEdit::InitWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget); edit && IsMasked()) {
        const QSignalBlocker blocker(edit);
        edit->setInputMask(ToQString(FMask.QtMask));
        // Given again after the mask is in place, so that its characters are laid out over the
        // mask's positions.
        SetWidgetText(text);
    }
}

std::string TCustomMaskEdit::GetEditText() {
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    ShowLineLayout();
    return FromQString(edit->displayText());
}

void TCustomMaskEdit::SetEditText(const std::string& value) {
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    ShowLineLayout();
    edit->setText(ToQString(value));
}

std::string TCustomMaskEdit::GetWidgetText() {
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit || !IsMasked()) return TCustomEdit::GetWidgetText();
    // Each position keeps its place: blanks read as spaces; without saved
    // literals only the typed positions count.
    const QString shown = edit->displayText();
    QString text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // For a shown "12/__/____", saved literals give "12/" with spaces for the blanks; without
        // them the slashes drop out and trimming leaves "12". Positions past the table count as
        // typed.
        const bool literal = static_cast<size_t>(i) < FMask.Literal.size() && FMask.Literal[static_cast<size_t>(i)];
        if (literal && !FMask.SaveLiterals) continue;
        const QChar c = shown[i];
        text += (!literal && c == QLatin1Char(FMask.Blank)) ? QLatin1Char(' ') : c;
    }
    if (!FMask.SaveLiterals) text = text.trimmed();
    return FromQString(text);
}

void TCustomMaskEdit::SetWidgetText(const std::string& text) {
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit || !IsMasked()) {
        TCustomEdit::SetWidgetText(text);
        return;
    }
    // Text set by the program is not a user's change, so the modified mark is cleared and the
    // caret goes to the start.
    edit->setText(ToQString(ApplyCharCase(text)));
    edit->setModified(false);
    edit->setCursorPosition(0);
}

// Does nothing without a widget or a mask, or when Qt finds all required positions filled.
void TCustomMaskEdit::ValidateEdit() {
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    if (!edit || !IsMasked() || edit->hasAcceptableInput()) return;
    // A mask left entirely blank is no entry at all.
    const std::string text = GetWidgetText();
    bool blank = true;
    for (size_t i = 0; i < text.size() && blank; ++i) {
        // Literals are in the text only when they are saved; otherwise every character is a typed
        // position and must be a space to count as blank.
        const bool literal = FMask.SaveLiterals && i < FMask.Literal.size() && FMask.Literal[i];
        if (!literal && text[i] != ' ') blank = false;
    }
    if (blank) return;
    // The caret goes to the first place still to fill.
    const QString shown = edit->displayText();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool literal = static_cast<size_t>(i) < FMask.Literal.size() && FMask.Literal[static_cast<size_t>(i)];
        if (!literal && shown[i] == QLatin1Char(FMask.Blank)) {
            edit->setCursorPosition(static_cast<int>(i));
            break;
        }
    }
    // Set before the throw, so that DoEnter knows the coming entry follows a refusal.
    FReEnter = true;
    throw EDBEditError("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações");
}

// After a refusal the entry goes past TCustomEdit to TWinControl, which leaves the caret where
// ValidateEdit put it. The flag serves for one entry only.
void TCustomMaskEdit::DoEnter() {
    if (!FReEnter) {
        TCustomEdit::DoEnter();
        return;
    }
    FReEnter = false;
    TWinControl::DoEnter();
}

void TCustomMaskEdit::CMExit(TMessage& m) {
    try {
        // Untouched text is not checked, and the ordinary exit below runs only if the check does
        // not throw.
        if (GetModified()) ValidateEdit();
    } catch (...) {
        // The focus goes back to the edit, and the error on.
        SetFocus();
        throw;
    }
    TCustomEdit::CMExit(m);
}
