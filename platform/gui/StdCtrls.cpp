#include "gui/StdCtrls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <optional>

#include <QAccessible>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextDocumentFragment>
#include <QValidator>

#include "gui/Forms.h"
#include "gui/QtSupport.h"
#include "gui/ShapedText.h"
#include "gui/WidgetBridge.h"

namespace {

// The length of a text against an edit's limit: the bytes of its UTF-8 form
// (a pair of surrogates, four; a lone one, as the three bytes of the
// replacement character), or its characters (a character outside the
// 16-bit range counts once).
qsizetype LimitedLength(QStringView text, bool characters) {
    qsizetype length = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (characters) {
            length += c.isLowSurrogate() ? 0 : 1;
        } else if (c.isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            length += 4;
            ++i;
        } else {
            const char16_t u = c.unicode();
            length += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    return length;
}

// Whether a text stays within a limit (0: none), counted so.
bool WithinLimit(const std::string& text, int limit, bool characters) {
    return limit <= 0 || LimitedLength(ToQString(text), characters) <= limit;
}

// Limits the text to a number of bytes of its UTF-8 form, or of its
// characters.
class TTextLimitValidator : public QValidator {
public:
    TTextLimitValidator(int limit, bool characters, QObject* parent)
        : QValidator(parent), FLimit(limit), FCharacters(characters) {}
    State validate(QString& input, int&) const override {
        if (FLimit <= 0) return Acceptable;
        return LimitedLength(input, FCharacters) <= FLimit ? Acceptable : Invalid;
    }

private:
    int FLimit;
    bool FCharacters;
};

// The widget of memos: typing, pasting, dropping and input methods insert
// no text that would take the memo past its limit (MaxLength, counted as
// the memo would store its text); such an insertion is refused whole, as an
// edit's is.
class TMemoWidget : public TBridgedScrollArea<QPlainTextEdit> {
public:
    using TBridgedScrollArea<QPlainTextEdit>::TBridgedScrollArea;

    // Whether the text with its selection replaced by inserted stays
    // within the limit, counted as the memo would store it.
    bool Fits(const QString& inserted) const {
        const auto* memo = static_cast<const TCustomMemo*>(Control);
        if (!memo || memo->GetMaxLength() <= 0 || inserted.isEmpty()) return true;
        const QString text = document()->toRawText();
        const QTextCursor cursor = textCursor();
        const QString after = text.left(cursor.selectionStart()) + inserted + text.mid(cursor.selectionEnd());
        return memo->StoredTextLength(EditorLinesText(after)) <= memo->GetMaxLength();
    }

    // A text with a long word about to be inserted: the memo wraps anywhere.
    void WrapFor(const QString& inserted) {
        if (HoldsLongWord(inserted)) setWordWrapMode(QTextOption::WrapAnywhere);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!isReadOnly() && !Fits(Typed(*event))) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!isReadOnly() && !Fits(event->commitString())) event->setCommitString(QString());
        QPlainTextEdit::inputMethodEvent(event);
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (source && source->hasText() && !Fits(source->text())) {
            if (auto* memo = static_cast<TCustomMemo*>(Control)) memo->TextRefused();
            return;
        }
        if (source && source->hasText()) WrapFor(source->text());
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    // The text a key would insert: a line break for Return and Enter, its
    // characters for a key that carries any but control ones (a tab
    // aside); none for a shortcut held with Ctrl alone.
    static QString Typed(const QKeyEvent& event) {
        if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return QStringLiteral("\n");
        const QString text = event.text();
        const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
        if (text.isEmpty() || modifiers == Qt::ControlModifier ||
            modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
            return {};
        const QChar first = text[0];
        if (first.category() == QChar::Other_Control && first != u'\t') return {};
        return text;
    }
};

void ApplyTextLimit(QLineEdit* edit, int limit, bool characters = false) {
    delete edit->validator();
    edit->setValidator(limit > 0 ? new TTextLimitValidator(limit, characters, edit) : nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// TItemStrings

void TItemStrings::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount())
        throw EStringListError(Format("Índice da lista fora dos limites (%d)", index));
}

std::string TItemStrings::Get(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Text;
}

void TItemStrings::Put(int index, const std::string& s) {
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Text = s;
    Notify(TStringsChange::icChanged, index);
}

TObject* TItemStrings::GetObject(int index) const {
    CheckIndex(index);
    return FItems[static_cast<size_t>(index)].Object;
}

void TItemStrings::PutObject(int index, TObject* obj) {
    CheckIndex(index);
    FItems[static_cast<size_t>(index)].Object = obj;
}

int TItemStrings::Add(const std::string& s) {
    if (!FSorted) return TStrings::Add(s);
    auto at = std::upper_bound(FItems.begin(), FItems.end(), s, [](const std::string& text, const TItem& item) {
        return AnsiCompareText(text, item.Text) < 0;
    });
    const int index = static_cast<int>(at - FItems.begin());
    Insert(index, s);
    return index;
}

void TItemStrings::Insert(int index, const std::string& s) {
    if (index < 0 || index > GetCount())
        throw EStringListError(Format("Índice da lista fora dos limites (%d)", index));
    FItems.insert(FItems.begin() + index, TItem{s, nullptr});
    Notify(TStringsChange::icInserted, index);
}

void TItemStrings::Delete(int index) {
    CheckIndex(index);
    FItems.erase(FItems.begin() + index);
    Notify(TStringsChange::icDeleted, index);
}

void TItemStrings::Clear() {
    if (FItems.empty()) return;
    FItems.clear();
    Notify(TStringsChange::icCleared, -1);
}

void TItemStrings::SetSorted(bool value) {
    if (value == FSorted) return;
    FSorted = value;
    if (!value) return;
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TItem& a, const TItem& b) { return AnsiCompareText(a.Text, b.Text) < 0; });
    Notify(TStringsChange::icCleared, -1);
    for (int i = 0; i < GetCount(); ++i) Notify(TStringsChange::icInserted, i);
}

// ---------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                    TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks,
                    TControlStyleFlag::csFixedHeight};
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

namespace {

// Events a line edit handles without its text's layout: the layout of a
// text held unlaid out (TCustomEdit::HideLineLayout) is made again before
// any other event reaches the line edit. Paints go through the edit's
// WM_PAINT, which draws from kept glyphs or gives the layout back first.
bool HandledWithoutLayout(QEvent::Type type) {
    switch (type) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::LayoutRequest:
        case QEvent::PaletteChange:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::EnabledChange:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
        case QEvent::ParentAboutToChange:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
        case QEvent::ChildPolished:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
        case QEvent::ActivationChange:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::DynamicPropertyChange:
        case QEvent::MetaCall:
        case QEvent::DeferredDelete:
            return true;
        default:
            return false;
    }
}

// A pasted text made one line: its line breaks blanks, those at its end
// (a copied line or cell ends in one) dropped.
QString OneLine(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char('\r') || text[end - 1] == QLatin1Char('\n'))) --end;
    QString line;
    line.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == QLatin1Char('\r') && i + 1 < end && text[i + 1] == QLatin1Char('\n')) ++i;
        line += text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n') ? QChar(QLatin1Char(' ')) : text[i];
    }
    return line;
}

// A line edit that takes a pasted or dropped text as the line it shows
// (Line), where the line edit's own paste kept its line breaks, unseen on
// the line, and stored them.
template <class Base>
class TOneLineEdit : public Base {
public:
    using Base::Base;

    void PasteLine() {
        if (this->isReadOnly()) return;
        const QString text = QGuiApplication::clipboard()->text();
        if (!text.isEmpty() || this->hasSelectedText()) this->insert(Line(text));
    }

protected:
    virtual QString Line(const QString& text) const { return OneLine(text); }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Paste)) {
            PasteLine();
            event->accept();
            return;
        }
        Base::keyPressEvent(event);
    }
    void dropEvent(QDropEvent* event) override {
        const QMimeData* data = event->mimeData();
        const QString text = data && data->hasText() ? data->text() : QString();
        const QString line = Line(text);
        if (line == text) {
            Base::dropEvent(event);
            return;
        }
        QMimeData changed;
        changed.setText(line);
        QDropEvent dropped(event->position(), event->possibleActions(), &changed, event->buttons(),
                           event->modifiers(), event->type());
        dropped.setDropAction(event->dropAction());
        Base::dropEvent(&dropped);
        event->setDropAction(dropped.dropAction());
        event->setAccepted(dropped.isAccepted());
    }
};

// The line widget of edits.
class TLineEditWidget : public TOneLineEdit<TBridged<QLineEdit>> {
public:
    using TOneLineEdit<TBridged<QLineEdit>>::TOneLineEdit;

protected:
    bool event(QEvent* event) override {
        if (Control && !HandledWithoutLayout(event->type())) static_cast<TCustomEdit*>(Control)->ShowLineLayout();
        return TBridged<QLineEdit>::event(event);
    }
    // The line edit never paints a text it holds unlaid out.
    void paintEvent(QPaintEvent* event) override {
        if (Control) static_cast<TCustomEdit*>(Control)->ShowLineLayout();
        QLineEdit::paintEvent(event);
    }
    // The edit's case too (see TCustomEdit::PastedLine).
    QString Line(const QString& text) const override {
        if (!Control || text.isEmpty()) return text;
        return ToQString(static_cast<const TCustomEdit*>(Control)->PastedLine(FromQString(text)));
    }
};

int TextsHeldUnlaidOutCount = 0;

// Accessibility reads a line edit's display: once it is on, every line
// edit shows its layout again.
class TLayoutsForAccessibility : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (!active) return;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* line = dynamic_cast<TLineEditWidget*>(widget); line && line->Control)
                static_cast<TCustomEdit*>(line->Control)->ShowLineLayout();
    }
};

}  // namespace

int TCustomEdit::TextsHeldUnlaidOut() { return TextsHeldUnlaidOutCount; }

void TCustomEdit::HideLineLayout() {
    auto* edit = dynamic_cast<TLineEditWidget*>(FWidget);
    static TLayoutsForAccessibility* observer = [] {
        auto* o = new TLayoutsForAccessibility;
        QAccessible::installActivationObserver(o);
        return o;
    }();
    (void)observer;
    // Only where the last paint could draw the line from kept glyphs, and
    // nothing can read the display meanwhile.
    if (!edit || FQtLineTop == kNoKeptLine || !edit->isReadOnly() || edit->hasFocus() || QAccessible::isActive() ||
        (!FLineLayoutHidden && edit->echoMode() != QLineEdit::Normal) || !edit->inputMask().isEmpty() ||
        !edit->actions().isEmpty()) {
        ShowLineLayout();
        return;
    }
    ++TextsHeldUnlaidOutCount;
    if (FLineLayoutHidden) return;
    // The echo mode changes the input method's hints; the edit keeps its
    // own.
    const Qt::InputMethodHints hints = edit->inputMethodHints();
    edit->setEchoMode(QLineEdit::NoEcho);
    edit->setInputMethodHints(hints);
    FHiddenLayoutHints = static_cast<int>(hints);
    FLineLayoutHidden = true;
}

void TCustomEdit::ShowLineLayout() {
    if (!FLineLayoutHidden) return;
    FLineLayoutHidden = false;
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) {
        edit->setEchoMode(QLineEdit::Normal);
        edit->setInputMethodHints(Qt::InputMethodHints(FHiddenLayoutHints));
        if (FCaretToStart) edit->setCursorPosition(0);
    }
    FCaretToStart = false;
}

QWidget* TCustomEdit::CreateWidget() {
    auto* edit = new TLineEditWidget(this);
    QObject::connect(edit, &QLineEdit::textChanged, [edit] {
        OnControl<TCustomEdit>(edit, [](TCustomEdit* control) { control->SendCommandNotification(EN_CHANGE); });
    });
    return edit;
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    if (auto* edit = qobject_cast<QLineEdit*>(WidgetIfAllocated())) edit->setFrame(value != TBorderStyle::bsNone);
    Perform(CM_BORDERCHANGED);
}

void TCustomEdit::SetCtl3D(bool value) {
    if (value == FCtl3D) return;
    FCtl3D = value;
    Perform(CM_CTL3DCHANGED);
}

void TCustomEdit::InitWidget() {
    const QSignalBlocker blocker(FWidget);
    FQtLineTop = kNoKeptLine;
    FLineLayoutHidden = false;
    FCaretToStart = false;
    TWinControl::InitWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) {
        edit->setReadOnly(FReadOnly);
        edit->setFrame(FBorderStyle != TBorderStyle::bsNone);
        // The edit's own limit (MaxLength) is the only one: the widget's,
        // 32767 characters, cut a longer text it was given.
        edit->setMaxLength(std::numeric_limits<int>::max());
        // Setting the limit gives the line edit its text again, the caret at
        // its end: a text longer than the box would show its end, as the
        // caret goes back to the start of a text given to the edit.
        edit->setCursorPosition(0);
        ApplyTextLimit(edit, FMaxLength, FMaxLengthInCharacters);
        if (FPasswordChar) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                    .arg(static_cast<int>(static_cast<unsigned char>(FPasswordChar))));
        }
        if (!IsRectEmpty(FFormatRect)) {
            TMessage m{EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&FFormatRect), 0};
            DefaultHandler(m);
        }
    }
}

void TCustomEdit::AdjustWidgetPalette(QPalette& palette) {
    palette.setColor(QPalette::Base, ToQColor(FColor));
}

std::string TCustomEdit::GetWidgetText() {
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) {
        QString text = edit->text();
        if (text.constData() != FReadLine.constData() || text.size() != FReadLine.size()) {
            FReadText = FromQString(text);
            FReadLine = std::move(text);
        }
        return FReadText;
    }
    // The document's own characters: its plain text would give a no-break
    // space as a space.
    if (auto* memo = qobject_cast<QPlainTextEdit*>(FWidget)) return EditorLinesText(memo->document()->toRawText());
    return FText;
}

void TCustomEdit::SetWidgetText(const std::string& text) {
    std::string cased;
    const std::string& value = FCharCase == TEditCharCase::ecNormal ? text : (cased = ApplyCharCase(text));
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) {
        HideLineLayout();
        edit->setText(ToQString(value));
        edit->setModified(false);
        // New text puts the caret at its start; a line held unlaid out
        // moves it there when the layout is shown again, before anything
        // can see the caret or the scrolling it sets.
        if (FLineLayoutHidden)
            FCaretToStart = true;
        else
            edit->setCursorPosition(0);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(FWidget)) {
        // A memo announces its change through CM_TEXTCHANGED.
        const QSignalBlocker blocker(memo);
        const QString lines = EditorText(value);
        const QTextOption::WrapMode wrap =
            HoldsLongWord(lines) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        // A new way of wrapping lays the text out again at once: the text
        // shown goes first, for a long word there would take minutes to
        // wrap at word boundaries.
        if (memo->wordWrapMode() != wrap) {
            memo->clear();
            memo->setWordWrapMode(wrap);
        }
        memo->setPlainText(lines);
    }
}

std::string TCustomEdit::PastedLine(const std::string& text) const {
    return ApplyCharCase(FromQString(OneLine(ToQString(text))));
}

std::string TCustomEdit::ApplyCharCase(const std::string& text) const {
    switch (FCharCase) {
        case TEditCharCase::ecUpperCase: return AnsiUpperCase(text);
        case TEditCharCase::ecLowerCase: return AnsiLowerCase(text);
        default: return text;
    }
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    if (value == FCharCase) return;
    FCharCase = value;
    const std::string text = GetText();
    const std::string converted = ApplyCharCase(text);
    if (converted != text) SetText(converted);
}

void TCustomEdit::SetPasswordChar(char value) {
    if (value == FPasswordChar) return;
    FPasswordChar = value;
    RecreateWnd();
}

void TCustomEdit::SetMaxLength(int value) {
    FMaxLength = std::max(0, value);
    if (FWidget) Perform(EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength));
}

bool TCustomEdit::WithinMaxLength(const std::string& text) const {
    return WithinLimit(text, FMaxLength, FMaxLengthInCharacters);
}

void TCustomEdit::SetMaxLengthInCharacters(bool value) {
    FMaxLengthInCharacters = value;
    if (auto* edit = qobject_cast<QLineEdit*>(FWidget)) ApplyTextLimit(edit, FMaxLength, FMaxLengthInCharacters);
}

void TCustomEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    if (FWidget) Perform(EM_SETREADONLY, value ? 1 : 0);
}

bool TCustomEdit::GetModified() {
    if (FWidget) return Perform(EM_GETMODIFY) != 0;
    return FModified;
}

void TCustomEdit::SetModified(bool value) {
    FModified = value;
    if (FWidget) Perform(EM_SETMODIFY, value ? 1 : 0);
}

int TCustomEdit::GetSelStart() {
    DWORD start = 0, end = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int value) { Perform(EM_SETSEL, static_cast<WPARAM>(value), value); }

int TCustomEdit::GetSelLength() {
    DWORD start = 0, end = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int value) {
    const int start = GetSelStart();
    Perform(EM_SETSEL, static_cast<WPARAM>(start), start + value);
}

std::string TCustomEdit::GetSelText() {
    if (auto* edit = qobject_cast<QLineEdit*>(GetWidget())) return FromQString(edit->selectedText());
    if (auto* memo = qobject_cast<QPlainTextEdit*>(GetWidget()))
        return EditorLinesText(memo->textCursor().selectedText());
    return {};
}

void TCustomEdit::SetSelText(const std::string& value) {
    Perform(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TCustomEdit::SelectAll() { Perform(EM_SETSEL, 0, -1); }

void TCustomEdit::Change() {
    if (!OnChange) return;
    // A handler often colours the edit by its new text, the background and
    // then the font: the palette is given once, after it.
    struct THold {
        TCustomEdit* Edit;
        explicit THold(TCustomEdit* edit) : Edit(edit) { Edit->HoldWidgetColors(); }
        ~THold() { Edit->ReleaseWidgetColors(); }
    } hold(this);
    OnChange(this);
}

void TCustomEdit::DoEnter() {
    if (AutoSelect && !ControlState.Contains(TControlStateFlag::csLButtonDown) &&
        qobject_cast<QLineEdit*>(FWidget)) {
        // Every character selected, the caret before the first: a text
        // wider than the box shows its start, not its end.
        SelectAll();
        Perform(EM_SETSEL, static_cast<WPARAM>(GetSelLength()), 0);
    }
    TWinControl::DoEnter();
}

void TCustomEdit::Dispatch(TMessage& m) {
    switch (m.Msg) {
        case CN_COMMAND: CNCommand(m); break;
        case CM_TEXTCHANGED:
            TWinControl::Dispatch(m);
            // Without a window, or for a memo, no EN_CHANGE tells of it.
            if (!FWidget || qobject_cast<QPlainTextEdit*>(FWidget)) Change();
            break;
        default: TWinControl::Dispatch(m); break;
    }
}

void TCustomEdit::CNCommand(TMessage& m) {
    if (m.WParamHi() == EN_CHANGE) Change();
}

void TCustomEdit::DefaultHandler(TMessage& m) {
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    auto* memo = qobject_cast<QPlainTextEdit*>(FWidget);
    // The edit messages and the clipboard's read the line edit's display.
    if (FLineLayoutHidden && ((m.Msg >= EM_GETSEL && m.Msg <= 0x00FF) || (m.Msg >= WM_CUT && m.Msg <= WM_UNDO)))
        ShowLineLayout();
    switch (m.Msg) {
        case WM_CHAR:
            // The edit turns typed letters to the case it keeps.
            if (FCharCase != TEditCharCase::ecNormal && m.WParam >= 32) {
                const QChar c(static_cast<char16_t>(m.WParam));
                m.WParam = (FCharCase == TEditCharCase::ecUpperCase ? c.toUpper() : c.toLower()).unicode();
            }
            break;
        case EM_SETREADONLY:
            FReadOnly = m.WParam != 0;
            if (edit) edit->setReadOnly(FReadOnly);
            if (memo) memo->setReadOnly(FReadOnly);
            m.Result = 1;
            return;
        case EM_LIMITTEXT:
            FMaxLength = static_cast<int>(m.WParam);
            if (edit) ApplyTextLimit(edit, FMaxLength, FMaxLengthInCharacters);
            return;
        case EM_SETRECT:
        case EM_SETRECTNP:
            if (m.LParam) {
                FFormatRect = *reinterpret_cast<const TRect*>(m.LParam);
                if (edit) {
                    edit->setTextMargins(std::max(0, FFormatRect.Left), std::max(0, FFormatRect.Top),
                                         std::max(0, FWidth - FFormatRect.Right),
                                         std::max(0, FHeight - FFormatRect.Bottom));
                }
            }
            return;
        case EM_GETRECT:
            if (m.LParam) {
                TRect r = FFormatRect;
                if (IsRectEmpty(r)) {
                    r = GetClientRect();
                    InflateRect(r, -1, -1);
                }
                *reinterpret_cast<TRect*>(m.LParam) = r;
            }
            return;
        case EM_GETSEL: {
            int start = 0, end = 0;
            if (edit) {
                start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
                end = edit->hasSelectedText() ? edit->selectionEnd() : start;
            } else if (memo) {
                const QTextCursor cursor = memo->textCursor();
                start = cursor.selectionStart();
                end = cursor.selectionEnd();
            }
            if (m.WParam) *reinterpret_cast<DWORD*>(m.WParam) = static_cast<DWORD>(start);
            if (m.LParam) *reinterpret_cast<DWORD*>(m.LParam) = static_cast<DWORD>(end);
            m.Result = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(start), static_cast<WORD>(end)));
            return;
        }
        case EM_SETSEL: {
            const int length = edit ? static_cast<int>(edit->text().size())
                                    : memo ? static_cast<int>(memo->toPlainText().size()) : 0;
            int start = static_cast<int>(static_cast<intptr_t>(m.WParam));
            int end = static_cast<int>(m.LParam);
            if (start < 0) start = end = -1;
            if (end < 0 || end > length) end = length;
            start = std::clamp(start, -1, length);
            if (edit) {
                if (start < 0) edit->deselect();
                else edit->setSelection(start, end - start);
            } else if (memo) {
                QTextCursor cursor = memo->textCursor();
                if (start < 0) {
                    cursor.clearSelection();
                } else {
                    cursor.setPosition(start);
                    cursor.setPosition(end, QTextCursor::KeepAnchor);
                }
                memo->setTextCursor(cursor);
            }
            return;
        }
        case EM_REPLACESEL: {
            const QString text = EditorText(ApplyCharCase(m.LParam ? reinterpret_cast<const char*>(m.LParam) : ""));
            if (edit) {
                edit->insert(text);
            } else if (memo) {
                // Past a memo's limit the text is refused whole, as the
                // line edit's validator refuses it.
                auto* limited = dynamic_cast<TMemoWidget*>(memo);
                if (limited && !limited->Fits(text)) {
                    if (auto* self = dynamic_cast<TCustomMemo*>(this)) self->TextRefused();
                    return;
                }
                if (limited) limited->WrapFor(text);
                memo->insertPlainText(text);
            } else {
                FText += FromQString(text);
            }
            return;
        }
        case EM_GETMODIFY:
            m.Result = edit ? edit->isModified() : memo ? memo->document()->isModified() : FModified;
            return;
        case EM_SETMODIFY:
            FModified = m.WParam != 0;
            if (edit) edit->setModified(FModified);
            if (memo) memo->document()->setModified(FModified);
            return;
        case EM_CANUNDO:
            m.Result = edit ? edit->isUndoAvailable() : memo ? memo->document()->isUndoAvailable() : 0;
            return;
        case EM_UNDO:
        case WM_UNDO:
            if (edit) edit->undo();
            if (memo) memo->undo();
            m.Result = 1;
            return;
        case WM_CUT:
            if (edit) edit->cut();
            if (memo) memo->cut();
            return;
        case WM_COPY:
            if (edit) edit->copy();
            if (memo) memo->copy();
            return;
        case WM_PASTE:
            if (auto* line = dynamic_cast<TLineEditWidget*>(edit)) line->PasteLine();
            else if (edit) edit->paste();
            if (memo) memo->paste();
            return;
        case WM_CLEAR:
            if (edit) edit->del();
            if (memo) memo->textCursor().removeSelectedText();
            return;
        case WM_PAINT:
            // Painted while its handler runs: the colours it set so far.
            ApplyHeldWidgetColors();
            if (edit && !m.WParam && PaintKeptLine()) return;
            ShowLineLayout();
            break;
        default:
            break;
    }
    TWinControl::DefaultHandler(m);
}

// The resolution QtGui lays out text at where no device is given, as a
// line edit's text layout is (exported by QtGui, not declared in its public
// headers).
Q_GUI_EXPORT int qt_defaultDpiX();
Q_GUI_EXPORT int qt_defaultDpiY();

namespace {

int KeptLinePaintCount = 0;
int KeptBoxPaintCount = 0;

// QLineEdit's own margins around its text line, in its contents rectangle.
constexpr int LineEditHorizontalMargin = 2;
constexpr int LineEditVerticalMargin = 1;

// The line edit's style option, as its own painting fills it.
class TLineEditOption : public QLineEdit {
public:
    using QLineEdit::initStyleOption;
    // Where the widget's painting goes now, and the painter it shares.
    using QWidget::redirected;
    using QWidget::sharedPainter;
};

// The height QLineEdit's painting gives a text's line before it takes the
// font's height if that is more: the bounds of the text's glyphs as
// QFontMetrics measures them, kept per font and text.
int InkHeight(const QFont& font, const QString& text) {
    struct TFontHeights {
        QFont Font;
        QHash<QString, int> Heights;
    };
    thread_local std::list<TFontHeights> kept;
    auto it = std::find_if(kept.begin(), kept.end(), [&](const TFontHeights& k) { return k.Font == font; });
    if (it == kept.end()) {
        if (kept.size() >= 8) kept.pop_back();
        kept.push_front({font, {}});
        it = kept.begin();
    } else if (it != kept.begin()) {
        kept.splice(kept.begin(), kept, it);
        it = kept.begin();
    }
    auto found = it->Heights.constFind(text);
    if (found != it->Heights.cend()) return *found;
    if (it->Heights.size() >= 1024) it->Heights.clear();
    return *it->Heights.insert(text, QFontMetrics(font).boundingRect(text).height());
}

// The part of inside (the line edit's text rectangle) that the panel the
// style draws for panel covers with one opaque colour whatever lies under
// it, and that colour: inside less up to three pixels on each side, so
// that it holds ink (the box a line's glyphs ink, with their margin), or
// an empty rectangle. The parts are worked out once per style, panel and
// rectangle by drawing the panel on black and on white; text drawn there
// can then be drawn as a kept box of that colour.
// What a line edit's panel looks like by, for the pictures and verdicts
// kept of it: its style, colours, size and frame.
struct TPanelKey {
    const QStyle* Style;
    qint64 Palette;
    QSize Size;
    int State, Direction, ColorGroup, LineWidth, MidLineWidth, Features, Shape;
    static TPanelKey Of(const QStyle* style, const QStyleOptionFrame& panel) {
        return {style,
                PaletteColourId(panel.palette),
                panel.rect.size(),
                static_cast<int>(panel.state),
                static_cast<int>(panel.direction),
                static_cast<int>(panel.palette.currentColorGroup()),
                panel.lineWidth,
                panel.midLineWidth,
                static_cast<int>(panel.features),
                static_cast<int>(panel.frameShape)};
    }
    bool operator==(const TPanelKey&) const = default;
};

QRect PlainPanel(const QStyle* style, const QStyleOptionFrame& panel, const QWidget* widget, const QRect& inside,
                 QImage::Format format, const QRectF& ink, QRgb* fill) {
    struct TKey {
        TPanelKey Panel;
        QRect Inside;
        int Format;
        bool operator==(const TKey&) const = default;
    };
    struct TVerdict {
        TKey Key;
        std::vector<QRect> Plain;  // in the panel, the largest first
        QRgb Fill = 0;
    };
    thread_local std::list<TVerdict> kept;
    TKey key{TPanelKey::Of(style, panel), inside.translated(-panel.rect.topLeft()), static_cast<int>(format)};
    auto found = std::find_if(kept.begin(), kept.end(), [&](const TVerdict& v) { return v.Key == key; });
    if (found != kept.end()) {
        if (found != kept.begin()) kept.splice(kept.begin(), kept, found);
    } else {
        TVerdict verdict{std::move(key), {}, 0};
        const QRect area(QPoint(0, 0), panel.rect.size());
        const QRect& text = verdict.Key.Inside;
        if (!area.isEmpty() && area.contains(text) && !text.isEmpty() &&
            static_cast<qint64>(area.width()) * area.height() <= (1 << 18)) {
            QStyleOptionFrame moved(panel);
            moved.rect = area;
            QImage black(area.size(), format), white(area.size(), format);
            black.fill(Qt::black);
            white.fill(Qt::white);
            for (QImage* image : {&black, &white}) {
                QPainter p(image);
                style->drawPrimitive(QStyle::PE_PanelLineEdit, &moved, &p, widget);
            }
            const QRgb colour = black.pixel(text.center());
            // The pixels that are not the colour on both images, counted
            // over each rectangle from the panel's top left: a candidate is
            // then checked in four reads instead of a scan of its pixels.
            const int width = area.width(), height = area.height();
            std::vector<int> stained;
            if (qAlpha(colour) == 255) {
                stained.assign(static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1), 0);
                for (int y = 0; y < height; ++y) {
                    const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
                    const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
                    const int* above = &stained[static_cast<size_t>(y) * (width + 1)];
                    int* row = &stained[static_cast<size_t>(y + 1) * (width + 1)];
                    int count = 0;
                    for (int x = 0; x < width; ++x) {
                        count += b[x] != colour || w[x] != colour;
                        row[x + 1] = above[x + 1] + count;
                    }
                }
            }
            auto plain = [&](const QRect& r) {
                if (stained.empty()) return false;
                const auto at = [&](int x, int y) { return stained[static_cast<size_t>(y) * (width + 1) + x]; };
                return at(r.right() + 1, r.bottom() + 1) - at(r.left(), r.bottom() + 1) - at(r.right() + 1, r.top()) +
                           at(r.left(), r.top()) ==
                       0;
            };
            std::vector<QRect> parts;
            for (int top = 0; top <= 3; ++top)
                for (int bottom = 0; bottom <= 3; ++bottom)
                    for (int left = 0; left <= 3; ++left)
                        for (int right = 0; right <= 3; ++right) {
                            const QRect r = text.adjusted(left, top, -right, -bottom);
                            if (r.contains(text.center()) && plain(r)) parts.push_back(r);
                        }
            // Each part that lies in no larger one, the largest first.
            std::sort(parts.begin(), parts.end(), [](const QRect& x, const QRect& y) {
                return static_cast<qint64>(x.width()) * x.height() > static_cast<qint64>(y.width()) * y.height();
            });
            for (const QRect& r : parts)
                if (std::none_of(verdict.Plain.begin(), verdict.Plain.end(),
                                 [&](const QRect& p) { return p.contains(r); }))
                    verdict.Plain.push_back(r);
            verdict.Fill = colour;
        }
        if (kept.size() >= 64) kept.pop_back();
        kept.push_front(std::move(verdict));
    }
    const TVerdict& verdict = kept.front();
    *fill = verdict.Fill;
    const QPoint origin = panel.rect.topLeft();
    const QRectF at = ink.translated(-QPointF(origin));
    for (const QRect& r : verdict.Plain)
        if (QRectF(r).contains(at)) return r.translated(origin);
    return {};
}

// The 32-bit image a painter draws on, or null.
const QImage* PainterImage(QPainter* painter) {
    QPaintEngine* engine = painter->paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    const auto* image = static_cast<const QImage*>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    return image;
}

// Draws a read-only edit's panel and its line, measured and placed as
// given, on painter (left clipped to the text rectangle where the line is
// not drawn as a kept box); true where it was drawn as a kept box.
bool DrawKeptLine(QPainter* painter, QLineEdit* edit, const QStyleOptionFrame& panel, const QRect& inside,
                  const QString& text, const QPoint& lineTop, qreal ascent, const QRectF& ink) {
    QStyle* style = edit->style();
    style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, painter, edit);
    if (text.isEmpty()) return false;
    painter->setPen(edit->palette().text().color());
    // Where the panel is of one colour all around the line's glyphs, that
    // part of it with the line is a kept box of that colour: the glyphs
    // blended into the same fill, and as far from the box's edges as
    // unclipped glyphs need.
    if (const QImage* image = PainterImage(painter)) {
        QRgb fill = 0;
        const QRectF inked = ink.translated(QPointF(lineTop) + QPointF(0, ascent))
                                 .adjusted(-ShapedInkMargin, -ShapedInkMargin, ShapedInkMargin, ShapedInkMargin);
        const QRect box = PlainPanel(style, panel, edit, inside, image->format(), inked, &fill);
        if (!box.isEmpty() && DrawShapedBoxTop(painter, box, QColor::fromRgb(fill), QPointF(lineTop), text))
            return true;
    }
    painter->setClipRect(inside);
    const QPointF baseline(lineTop.x(), lineTop.y() + ascent);
    // The line was kept when measured; drawText gives the same pixels.
    if (!DrawShapedLine(painter, baseline, text)) painter->drawText(baseline, text);
    return false;
}

int KeptPicturePaintCount = 0;

// A read-only edit's whole look (its panel with its line) for one complete
// description: the style, the panel's option (size, state, palette, frame),
// the font, the text, its alignment and margins. Where the line was
// measured and placed, and, once the look is drawn a second time, its
// picture: drawn once on black and once on white, the pixels that differ
// are those the panel blends with what lies under it (its smoothed
// corners); a picture is kept per the colours found there. Every other
// pixel depends on nothing else, so the picture gives the pixels drawing
// the panel and the line would.
struct TEditLookKey {
    TPanelKey Panel;
    int Align;
    QMargins Margins;
    QFont Font;
    QString Text;
    bool operator==(const TEditLookKey& O) const {
        // The text before the font: the cheaper to tell apart.
        return Panel == O.Panel && Align == O.Align && Margins == O.Margins && Text == O.Text && Font == O.Font;
    }
};

struct TEditLook {
    TEditLookKey Key;
    bool Placed = false;  // measured: the fields below are known
    bool Fits = false;    // the line fits unscrolled
    int Top = 0;          // where QLineEdit puts the line's top
    QRect Inside;         // the text rectangle
    QPoint LineTop;
    qreal Ascent = 0;
    QRectF Ink;
    struct TVariant {
        std::vector<QRgb> Under;  // the pixels under the blended places
        QImage Picture;
    };
    QImage Covered;               // drawn on black, null until made
    std::vector<QPoint> Blended;  // the places that depend on what is under them
    std::deque<TVariant> Variants;
};

constexpr qint64 MaxLookPixels = 1 << 15;
constexpr size_t MaxLooks = 64;
constexpr size_t MaxLookVariants = 4;
// Pictures held in all (8 MB of pixels): the least recently used looks go
// first.
constexpr qint64 MaxHeldLookPixels = 1 << 21;

std::list<TEditLook>& EditLooks() {
    thread_local std::list<TEditLook> looks;
    return looks;
}

// How many looks were dropped: a look an edit remembers finding is still
// kept while the count is the one it was found at.
thread_local quint64 EditLooksDropped = 0;

// The line edit's style option, filled as its own painting fills it, when
// first asked for.
class TLazyPanel {
public:
    explicit TLazyPanel(QLineEdit* edit) : FEdit(edit) {}
    const QStyleOptionFrame& Get() {
        if (!FPanel) {
            FPanel.emplace();
            (FEdit->*&TLineEditOption::initStyleOption)(&*FPanel);
        }
        return *FPanel;
    }

private:
    QLineEdit* FEdit;
    std::optional<QStyleOptionFrame> FPanel;
};

qint64 HeldPixels(const TEditLook& look) {
    if (look.Covered.isNull()) return 0;
    return static_cast<qint64>(look.Key.Panel.Size.width()) * look.Key.Panel.Size.height() *
           static_cast<qint64>(1 + look.Variants.size());
}

// The look of an edit so described, made (unplaced) where none is kept;
// null for panels not at the widget's origin or too large to keep.
TEditLook* FindEditLook(const QStyle* style, const QStyleOptionFrame& panel, const QFont& font, const QString& text,
                        int align, const QMargins& margins) {
    if (panel.rect.topLeft() != QPoint(0, 0) || panel.rect.isEmpty() ||
        static_cast<qint64>(panel.rect.width()) * panel.rect.height() > MaxLookPixels)
        return nullptr;
    TEditLookKey key{TPanelKey::Of(style, panel), align, margins, font, text};
    std::list<TEditLook>& looks = EditLooks();
    auto found = std::find_if(looks.begin(), looks.end(), [&](const TEditLook& l) { return l.Key == key; });
    if (found != looks.end()) {
        if (found != looks.begin()) looks.splice(looks.begin(), looks, found);
        return &looks.front();
    }
    if (looks.size() >= MaxLooks) {
        looks.pop_back();
        ++EditLooksDropped;
    }
    looks.emplace_front();
    looks.front().Key = std::move(key);
    return &looks.front();
}

void TrimEditLooks() {
    std::list<TEditLook>& looks = EditLooks();
    qint64 held = 0;
    for (const TEditLook& look : looks) held += HeldPixels(look);
    while (held > MaxHeldLookPixels && looks.size() > 1) {
        held -= HeldPixels(looks.back());
        looks.pop_back();
        ++EditLooksDropped;
    }
}

// The picture of a placed look that fits, for the pixels under it on
// image with the edit's top left at shift (made first where it is not).
const QImage& EditLookPicture(TEditLook& look, QLineEdit* edit, TLazyPanel& panel, const QImage& image,
                              const QPoint& shift) {
    const QSize size = look.Key.Panel.Size;
    if (look.Covered.isNull()) {
        QImage black(size, QImage::Format_RGB32), white(size, QImage::Format_RGB32);
        black.fill(Qt::black);
        white.fill(Qt::white);
        for (QImage* canvas : {&black, &white}) {
            QPainter p(canvas);
            p.setFont(edit->font());
            DrawKeptLine(&p, edit, panel.Get(), look.Inside, look.Key.Text, look.LineTop, look.Ascent, look.Ink);
        }
        look.Blended.clear();
        for (int y = 0; y < size.height(); ++y) {
            const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
            const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                if (b[x] != w[x]) look.Blended.emplace_back(x, y);
        }
        look.Covered = std::move(black);
        look.Variants.clear();
    }
    // The pixels under the blended places, read into one buffer kept for
    // every paint.
    thread_local std::vector<QRgb> under;
    under.assign(look.Blended.size(), 0);
    const uchar* bits = image.constBits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width(), height = image.height();
    for (size_t i = 0; i < under.size(); ++i) {
        const int x = look.Blended[i].x() + shift.x(), y = look.Blended[i].y() + shift.y();
        if (x >= 0 && y >= 0 && x < width && y < height)
            under[i] = reinterpret_cast<const QRgb*>(bits + y * stride)[x];
    }
    for (const TEditLook::TVariant& v : look.Variants)
        if (v.Under == under) return v.Picture;
    QImage picture = look.Covered.copy();
    for (size_t i = 0; i < under.size(); ++i) picture.setPixel(look.Blended[i], under[i]);
    {
        QPainter p(&picture);
        p.setFont(edit->font());
        DrawKeptLine(&p, edit, panel.Get(), look.Inside, look.Key.Text, look.LineTop, look.Ascent, look.Ink);
    }
    if (look.Variants.size() >= MaxLookVariants) look.Variants.pop_front();
    look.Variants.push_back({under, std::move(picture)});
    // The look is the most recently used: it stays.
    TrimEditLooks();
    return look.Variants.back().Picture;
}

// Draws a placed look that fits by its picture; false where the picture
// would not give the pixels drawing would: a device that is not an image
// of 32-bit pixels without alpha at a shift of whole pixels. Where Qt
// paints the edit straight into its window's backing store, the picture
// is copied there over the paint's region, which is where a painter of
// the edit could draw; otherwise a painter draws it.
bool DrawEditLook(TEditLook& look, QLineEdit* edit, TLazyPanel& panel, const QRegion* region) {
    if (region) {
        QPoint offset;
        QPaintDevice* device = (edit->*&TLineEditOption::redirected)(&offset);
        QBackingStore* store = edit->backingStore();
        if (device && store && device == store->paintDevice() && device->devType() == QInternal::Image &&
            !(edit->*&TLineEditOption::sharedPainter)()) {
            auto* image = static_cast<QImage*>(device);
            if (image->format() == QImage::Format_RGB32 && image->devicePixelRatio() == 1.0) {
                const QPoint shift = -offset;
                const QImage& picture = EditLookPicture(look, edit, panel, *image, shift);
                const QRect area = QRect(QPoint(0, 0), look.Key.Panel.Size) & image->rect().translated(-shift);
                uchar* to = image->bits();
                const uchar* from = picture.constBits();
                const qsizetype toStride = image->bytesPerLine(), fromStride = picture.bytesPerLine();
                for (const QRect& rect : *region) {
                    const QRect part = rect & area;
                    if (part.isEmpty()) continue;
                    const size_t bytes = static_cast<size_t>(part.width()) * sizeof(QRgb);
                    for (int y = part.top(); y <= part.bottom(); ++y)
                        std::memcpy(to + (y + shift.y()) * toStride + (part.left() + shift.x()) * sizeof(QRgb),
                                    from + y * fromStride + part.left() * sizeof(QRgb), bytes);
                }
                return true;
            }
        }
    }
    QPainter painter(edit);
    QPoint shift;
    const QImage* image = PainterRgb32Image(&painter, shift);
    if (!image) return false;
    if (painter.opacity() != 1.0 || painter.compositionMode() != QPainter::CompositionMode_SourceOver) return false;
    painter.drawImage(QPoint(0, 0), EditLookPicture(look, edit, panel, *image, shift));
    return true;
}

// What a line edit's style option and its look's key are made of, read
// from the widget as its own painting reads them: where all of it is as
// at a paint remembered, the look found then is the one to find again.
struct TLookSeen {
    const QStyle* Style = nullptr;
    qint64 Palette = 0;
    int ColorGroup = 0;
    int State = 0;
    QRect Contents;
    QFont Font;
    QString Text;
    int Align = 0;
    QMargins Margins;
    // The look found, kept while no look was dropped since.
    quint64 Dropped = 0;
    std::list<TEditLook>::iterator Look;

    static TLookSeen Of(const QLineEdit* edit, const QStyle* style, const QString& text, int align,
                        const QMargins& margins) {
        const QWidget* window = edit->window();
        const QPalette& palette = edit->palette();
        const int state = (edit->isEnabled() ? 1 : 0) | (edit->hasFocus() ? 2 : 0) |
                          (window->testAttribute(Qt::WA_KeyboardFocusChange) ? 4 : 0) |
                          (edit->underMouse() ? 8 : 0) | (window->isActiveWindow() ? 16 : 0) |
                          (edit->isWindow() ? 32 : 0) | (edit->isReadOnly() ? 64 : 0) | (edit->hasFrame() ? 128 : 0) |
                          (edit->layoutDirection() == Qt::RightToLeft ? 256 : 0);
        return {style,
                palette.cacheKey(),
                static_cast<int>(palette.currentColorGroup()),
                state,
                edit->contentsRect(),
                edit->font(),
                text,
                align,
                margins,
                0,
                {}};
    }
    bool SameAs(const TLookSeen& o) const {
        return Style == o.Style && Palette == o.Palette && ColorGroup == o.ColorGroup && State == o.State &&
               Contents == o.Contents && Align == o.Align && Margins == o.Margins && Text == o.Text && Font == o.Font;
    }
};

}  // namespace

struct TCustomEdit::TLooksSeen {
    TLookSeen Seen[2];
    int Count = 0;
    // The look found with what is seen now, where it is still kept (the
    // one found first); null where none is.
    TEditLook* Find(const TLookSeen& now) {
        for (int i = 0; i < Count; ++i)
            if (Seen[i].Dropped == EditLooksDropped && Seen[i].SameAs(now)) {
                if (i) std::swap(Seen[0], Seen[i]);
                std::list<TEditLook>& looks = EditLooks();
                if (Seen[0].Look != looks.begin()) looks.splice(looks.begin(), looks, Seen[0].Look);
                return &*Seen[0].Look;
            }
        return nullptr;
    }
    // Remembers the look just found or made (the first one kept).
    void Remember(TLookSeen&& now) {
        now.Dropped = EditLooksDropped;
        now.Look = EditLooks().begin();
        Seen[1] = std::move(Seen[0]);
        Seen[0] = std::move(now);
        Count = std::min(Count + 1, 2);
    }
};

TCustomEdit::~TCustomEdit() = default;

int TCustomEdit::KeptLinePaints() { return KeptLinePaintCount; }
int TCustomEdit::KeptBoxPaints() { return KeptBoxPaintCount; }
int TCustomEdit::KeptPicturePaints() { return KeptPicturePaintCount; }

// A read-only line edit shows its text unscrolled, with no caret and no
// selection: its painting is the style's panel and the text's one line,
// which QLineEdit lays out and shapes again on each paint. Where the text
// fits, flush left, and the line lies where the line edit's own painting
// last put it, the same pixels are drawn here, the panel by the style and
// the line from glyphs kept per font and text, placed by QLineEdit's own
// rules. Anything else is left to the line edit; so is the first paint of
// an edit whose line would move, which sets the line edit's own record of
// its scrolling as it is then kept.
bool TCustomEdit::PaintKeptLine() {
    auto* edit = qobject_cast<QLineEdit*>(FWidget);
    const int lastTop = FQtLineTop;
    FQtLineTop = kNoKeptLine;
    if (!edit || !edit->isReadOnly() || (edit->echoMode() != QLineEdit::Normal && !FLineLayoutHidden) ||
        !edit->inputMask().isEmpty() ||
        edit->hasSelectedText() || !edit->actions().isEmpty() || !edit->styleSheet().isEmpty() ||
        !qApp->styleSheet().isEmpty() || edit->layoutDirection() != Qt::LeftToRight ||
        edit->logicalDpiX() != qt_defaultDpiX() || edit->logicalDpiY() != qt_defaultDpiY())
        return false;
    const QString text = edit->text();
    if (text.isEmpty() ? !edit->placeholderText().isEmpty() : text.isRightToLeft() || text.back().isSpace())
        return false;
    // Aligned as QLineEdit reads its alignment: the horizontal part made
    // absolute, the vertical part one of three.
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, edit->alignment());
    if ((align & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask)) != Qt::AlignLeft) return false;

    QStyle* style = edit->style();
    const QMargins margins = edit->textMargins();
    TLazyPanel panel(edit);
    // The look found at the last paint, where nothing it was found by has
    // changed since; else the look for the edit's style option.
    TLookSeen seen = TLookSeen::Of(edit, style, text, static_cast<int>(align), margins);
    TEditLook* look = FLooksSeen ? FLooksSeen->Find(seen) : nullptr;
    if (!look) {
        look = FindEditLook(style, panel.Get(), edit->font(), text, static_cast<int>(align), margins);
        if (look) {
            // FindEditLook gives the look it found or made first.
            if (!FLooksSeen) FLooksSeen = std::make_unique<TLooksSeen>();
            FLooksSeen->Remember(std::move(seen));
        }
    }
    if (look && look->Placed) {
        if (!look->Fits) return false;
        FQtLineTop = look->Top;
        if (lastTop != look->Top) return false;
        if (DrawEditLook(*look, edit, panel, PaintEventRegion(this))) {
            ++KeptLinePaintCount;
            ++KeptPicturePaintCount;
            return true;
        }
    }

    QPainter painter(edit);
    qreal width = 0, ascent = 0;
    QRectF ink;
    if (!text.isEmpty() && !ShapedLineMeasures(&painter, text, &width, &ascent, &ink)) return false;
    const QRect r = style->subElementRect(QStyle::SE_LineEditContents, &panel.Get(), edit).marginsRemoved(margins);
    const QFontMetrics fm = edit->fontMetrics();
    const int lineHeight = std::max(text.isEmpty() ? 0 : InkHeight(edit->font(), text), fm.height());
    const Qt::Alignment vertical = align & Qt::AlignVertical_Mask;
    int top = r.y() + (r.height() - lineHeight + 1) / 2;
    if (vertical == Qt::AlignBottom) top = r.y() + r.height() - lineHeight - LineEditVerticalMargin;
    else if (vertical == Qt::AlignTop) top = r.y() + LineEditVerticalMargin;
    const QRect line(r.x() + LineEditHorizontalMargin, top, r.width() - 2 * LineEditHorizontalMargin, lineHeight);
    const bool fits = qRound(width) + 1 <= line.width();
    // The line's top where QLineEdit draws it, kept on the font's ascent
    // whatever fonts the text takes its glyphs from.
    const QPoint lineTop(line.x(), line.y() - (qRound(ascent) - fm.ascent()));
    if (look && !look->Placed) {
        look->Placed = true;
        look->Fits = fits;
        look->Top = top;
        look->Inside = r;
        look->LineTop = lineTop;
        look->Ascent = ascent;
        look->Ink = ink;
    }
    if (!fits) return false;
    // Qt's painting that follows leaves the text unscrolled and its line
    // at this top.
    FQtLineTop = top;
    if (lastTop != top) return false;
    if (DrawKeptLine(&painter, edit, panel.Get(), r, text, lineTop, ascent, ink)) ++KeptBoxPaintCount;
    ++KeptLinePaintCount;
    return true;
}

// ---------------------------------------------------------------------------
// TCustomMemo

namespace {

// Whether a line reads back the same from a memo that holds it between
// other lines: text that the memo keeps as it is given, not a line break, a
// NUL byte (which ends a text set on a control), bytes that are not UTF-8,
// characters the memo's document takes for line or paragraph breaks, or
// the start of a rich edit's formatted text.
bool HeldAsGiven(const std::string& line) {
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return false;
    if (line.compare(0, 5, "{\\rtf") == 0) return false;
    const QString text = ToQString(line);
    if (text.toUtf8() != QByteArray::fromRawData(line.data(), static_cast<qsizetype>(line.size()))) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1) return false;
    }
    return true;
}

// The lines of a memo's text. They are split once and kept while the text
// is unchanged (the memo counts its changes), so reading them one by one
// takes one pass over the text. Changes made between BeginUpdate and
// EndUpdate are kept here and given to the memo once, at EndUpdate or
// before the memo handles any message (so nothing reads or changes its text
// without them), where each line is one the memo holds as given.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TCustomMemo* memo) : FMemo(memo) {}
    std::string Get(int index) const override {
        const auto& lines = Lines();
        CheckIndex(index, lines.size());
        return lines[static_cast<size_t>(index)];
    }
    int GetCount() const override { return static_cast<int>(Lines().size()); }
    void Put(int index, const std::string& s) override {
        const bool defer = Defers(s);
        Lines();
        CheckIndex(index, FLines.size());
        FLines[static_cast<size_t>(index)] = s;
        Changed(defer);
    }
    void Insert(int index, const std::string& s) override {
        const bool defer = Defers(s);
        Lines();
        CheckIndex(index, FLines.size() + 1);
        if (!defer && Appends(index, s)) return;
        FLines.insert(FLines.begin() + index, s);
        Changed(defer);
    }
    void Delete(int index) override {
        const bool defer = Deferring();
        Lines();
        CheckIndex(index, FLines.size());
        FLines.erase(FLines.begin() + index);
        Changed(defer);
    }
    void Clear() override {
        if (Deferring()) {
            FLines.clear();
            FPending = true;
            return;
        }
        Flush();
        FMemo->SetText("");
    }
    std::string GetText() const override {
        const auto& lines = Lines();
        size_t size = 0;
        for (const auto& line : lines) size += line.size() + 2;
        std::string text;
        text.reserve(size);
        for (const auto& line : lines) text.append(line).append("\r\n");
        return text;
    }
    void SetText(std::string_view text) override {
        Flush();
        std::string value(text);
        while (value.size() >= 2 && value.compare(value.size() - 2, 2, "\r\n") == 0) value.resize(value.size() - 2);
        FMemo->SetText(value);
    }
    // Gives the memo the lines changed while updating.
    void Flush() {
        if (!FPending) return;
        FPending = false;
        Store();
    }

protected:
    void SetUpdateState(bool updating) override {
        if (!updating) Flush();
    }

private:
    static void CheckIndex(int index, size_t count) {
        if (index < 0 || static_cast<size_t>(index) >= count)
            throw EStringListError(Format("Índice da lista fora dos limites (%d)", index));
    }
    bool Deferring() const { return UpdateCount() > 0 && FMemo->GetCharCase() == TEditCharCase::ecNormal; }
    // Whether a change that puts line in is kept for later; if not, the
    // memo is given the changes kept so far first, so the change finds its
    // index among the lines the memo holds, as every change outside an
    // update does.
    bool Defers(const std::string& line) {
        if (Deferring() && HeldAsGiven(line)) return true;
        Flush();
        return false;
    }
    // A line added after the last one, outside an update, to a text that
    // is its lines joined by CR LF goes onto the text's end: the memo's text
    // is not read or stored whole again for each line added.
    bool Appends(int index, const std::string& line) {
        if (static_cast<size_t>(index) != FLines.size() || FLines.empty() || !FJoined || !FRead ||
            FReadAt != FMemo->TextChanges() || !HeldAsGiven(line) || !FMemo->AppendText("\r\n" + line))
            return false;
        FLines.push_back(line);
        FReadAt = FMemo->TextChanges();
        // What OnChange does to the text is read again.
        FMemo->Perform(CM_TEXTCHANGED);
        return true;
    }
    void Changed(bool defer) {
        if (defer) {
            FPending = true;
            return;
        }
        Store();
    }
    const std::vector<std::string>& Lines() const {
        if (FPending || (FRead && FReadAt == FMemo->TextChanges())) return FLines;
        const std::string text = FMemo->GetText();
        FLines.clear();
        FJoined = true;
        if (!text.empty()) {
            size_t start = 0;
            while (true) {
                const size_t end = text.find_first_of("\r\n", start);
                if (end == std::string::npos) {
                    FLines.push_back(text.substr(start));
                    break;
                }
                FLines.push_back(text.substr(start, end - start));
                const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
                if (!crlf) FJoined = false;
                start = end + (crlf ? 2 : 1);
            }
        }
        FRead = true;
        FReadAt = FMemo->TextChanges();
        return FLines;
    }
    // The lines become the memo's text; they are read from it again next
    // time, as the memo holds them. A NUL byte ends a text set on a
    // control: a line keeps what comes before its own, and the lines after
    // it stay.
    void Store() {
        size_t size = 0;
        for (const auto& line : FLines) size += line.size() + 2;
        std::string text;
        text.reserve(size);
        for (size_t i = 0; i < FLines.size(); ++i) {
            if (i) text += "\r\n";
            const std::string& line = FLines[i];
            text.append(line, 0, line.find('\0'));
        }
        FRead = false;
        FMemo->SetText(text);
    }
    TCustomMemo* FMemo;
    mutable std::vector<std::string> FLines;
    // Whether FLines holds the memo's lines as split when it had made
    // FReadAt changes, and whether they hold changes it has not been given.
    mutable bool FRead = false;
    mutable uint64_t FReadAt = 0;
    // Whether the text read was FLines joined by CR LF (no lone CR or LF).
    mutable bool FJoined = false;
    bool FPending = false;
};

}  // namespace

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), FLines(new TMemoStrings(this)) {
    FWidth = 185;
    FHeight = 89;
    AutoSelect = false;
    ControlStyle.Exclude(TControlStyleFlag::csFixedHeight);
}

TCustomMemo::~TCustomMemo() {
    // The window goes after this part of the memo: its document's changes
    // are no longer counted here.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(FWidget))
        QObject::disconnect(plain->document(), &QTextDocument::contentsChange, FWidget, nullptr);
    else if (auto* rich = qobject_cast<QTextEdit*>(FWidget))
        QObject::disconnect(rich->document(), &QTextDocument::contentsChange, FWidget, nullptr);
    delete FLines;
}

namespace {
bool ReadsText(const TMessage& message) { return message.Msg == WM_GETTEXT || message.Msg == WM_GETTEXTLENGTH; }
// A message that may change the text: any but a read of it and the news
// that it changed.
bool MayChangeText(const TMessage& message) { return !ReadsText(message) && message.Msg != CM_TEXTCHANGED; }
}  // namespace

void TCustomMemo::WndProc(TMessage& message) {
    // Lines changed while updating reach the text before anything reads or
    // changes it; a message other than a read of the text may change it.
    static_cast<TMemoStrings*>(FLines)->Flush();
    if (!MayChangeText(message)) {
        TCustomEdit::WndProc(message);
        return;
    }
    ++FTextChanges;
    // Whatever changes the window's document (typing, pasting, dropping,
    // undoing, the code's own changes) counts too.
    if (message.Msg == WM_CREATE && FWidget) {
        QTextDocument* document = nullptr;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(FWidget)) document = plain->document();
        else if (auto* rich = qobject_cast<QTextEdit*>(FWidget)) document = rich->document();
        if (document)
            QObject::connect(document, &QTextDocument::contentsChange, FWidget, [this] { ++FTextChanges; });
    }
    TCustomEdit::WndProc(message);
}

void TCustomMemo::DefaultHandler(TMessage& message) {
    TCustomEdit::DefaultHandler(message);
    // A memo without a window changes the text it keeps here.
    if (MayChangeText(message)) ++FTextChanges;
}

bool TCustomMemo::AppendText(const std::string& tail) {
    if (FCharCase != TEditCharCase::ecNormal) return false;
    if (!FWidget) {
        FText += tail;
        ++FTextChanges;
        return true;
    }
    auto* memo = qobject_cast<QPlainTextEdit*>(FWidget);
    if (!memo) return false;
    // As SetText leaves it: nothing to undo, not modified, the caret at
    // the start; the memo tells of its change through CM_TEXTCHANGED.
    const QSignalBlocker blocker(memo);
    const QString lines = EditorText(tail);
    if (HoldsLongWord(lines)) memo->setWordWrapMode(QTextOption::WrapAnywhere);
    QTextDocument* document = memo->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor end(document);
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    memo->moveCursor(QTextCursor::Start);
    ++FTextChanges;
    return true;
}

int64_t TCustomMemo::StoredTextLength(const std::string& text) const {
    if (!FMaxLengthInCharacters) return static_cast<int64_t>(text.size());
    // Characters: every byte that starts one.
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

QWidget* TCustomMemo::CreateWidget() {
    auto* memo = new TMemoWidget(this);
    QObject::connect(memo, &QPlainTextEdit::textChanged, [memo] {
        OnControl<TCustomMemo>(memo, [](TCustomMemo* control) { control->SendCommandNotification(EN_CHANGE); });
    });
    return memo;
}

void TCustomMemo::InitWidget() {
    const QSignalBlocker blocker(FWidget);
    TWinControl::InitWidget();
    auto* memo = static_cast<QPlainTextEdit*>(FWidget);
    memo->setReadOnly(FReadOnly);
    memo->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    const bool vertical = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    const bool horizontal = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    memo->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo->setTabChangesFocus(!WantTabs);
}

LRESULT TCustomMemo::DialogCode() const {
    LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    if (WantReturns) code |= DLGC_WANTALLKEYS;
    if (WantTabs) code |= DLGC_WANTTAB;
    return code;
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (value == FScrollBars) return;
    FScrollBars = value;
    RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
    if (value == FWordWrap) return;
    FWordWrap = value;
    if (auto* memo = qobject_cast<QPlainTextEdit*>(FWidget))
        memo->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---------------------------------------------------------------------------
// Buttons

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    ControlStyle = {TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
    FTabStop = true;
    FColor = clBtnFace;
    FParentColor = false;
}

void TButtonControl::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        CNCommand(m);
        return;
    }
    TWinControl::Dispatch(m);
}

void TButtonControl::CNCommand(TMessage&) {}

std::string TButtonControl::GetWidgetText() {
    if (auto* button = qobject_cast<QAbstractButton*>(FWidget)) return FromQString(button->text());
    return FText;
}

void TButtonControl::SetWidgetText(const std::string& text) {
    if (auto* button = qobject_cast<QAbstractButton*>(FWidget)) button->setText(ToQString(text));
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    FWidth = 75;
    FHeight = 25;
}

QWidget* TButton::CreateWidget() {
    auto* button = new TBridged<QPushButton>(this);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [button] {
        OnControl<TButton>(button, [](TButton* control) { control->SendCommandNotification(BN_CLICKED); });
    });
    return button;
}

void TButton::InitWidget() {
    TButtonControl::InitWidget();
    ApplyDefaultLook();
}

void TButton::ApplyDefaultLook() {
    if (auto* button = qobject_cast<QPushButton*>(FWidget)) button->setDefault(FActive);
}

void TButton::SetDefault(bool value) {
    if (value == FDefault) return;
    FDefault = value;
    TCustomForm* form = GetParentForm(this);
    TWinControl* focused = form ? form->GetFocusedControl() : nullptr;
    if (dynamic_cast<TButton*>(focused)) FActive = focused == this;
    else FActive = value;
    ApplyDefaultLook();
}

void TButton::Click() {
    if (TCustomForm* form = GetParentForm(this); form && ModalResult != mrNone) form->SetModalResult(ModalResult);
    TButtonControl::Click();
}

void TButton::CNCommand(TMessage& m) {
    if (m.WParamHi() == BN_CLICKED) Click();
}

void TButton::DefaultHandler(TMessage& m) {
    if (m.Msg == BM_CLICK) {
        if (auto* button = qobject_cast<QPushButton*>(FWidget)) button->click();
        else Click();
        return;
    }
    TButtonControl::DefaultHandler(m);
}

void TButton::CMDialogKey(TMessage& m) {
    const WORD key = static_cast<WORD>(m.WParam);
    if (((key == VK_RETURN && FActive) || (key == VK_ESCAPE && Cancel)) &&
        KeyDataToShiftState(m.LParam).Empty() && CanFocus()) {
        Click();
        m.Result = 1;
        return;
    }
    TButtonControl::CMDialogKey(m);
}

void TButton::CMFocusChanged(TMessage& m) {
    auto* sender = reinterpret_cast<TControl*>(m.LParam);
    if (dynamic_cast<TButton*>(sender)) FActive = sender == this;
    else FActive = FDefault;
    ApplyDefaultLook();
    TButtonControl::CMFocusChanged(m);
}

LRESULT TButton::DialogCode() const {
    return DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

namespace {

// Check boxes and radio buttons change state only when their control says
// so (BM_SETCHECK), not by themselves on a click.
template <typename Base>
class TControlledCheck : public TBridged<Base> {
public:
    using TBridged<Base>::TBridged;

protected:
    void nextCheckState() override {}
};

}  // namespace

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
    FWidth = 97;
    FHeight = 17;
}

QWidget* TCheckBox::CreateWidget() {
    auto* box = new TControlledCheck<QCheckBox>(this);
    QObject::connect(box, &QCheckBox::clicked, [box] {
        OnControl<TCheckBox>(box, [](TCheckBox* control) { control->SendCommandNotification(BN_CLICKED); });
    });
    return box;
}

void TCheckBox::InitWidget() {
    TButtonControl::InitWidget();
    auto* box = static_cast<QCheckBox*>(FWidget);
    box->setTristate(AllowGrayed || FState == TCheckBoxState::cbGrayed);
    box->setCheckState(FState == TCheckBoxState::cbChecked   ? Qt::Checked
                       : FState == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                            : Qt::Unchecked);
    box->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCheckBox::SetAlignment(TLeftRight value) {
    FAlignment = value;
    if (FWidget)
        FWidget->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TCheckBox::SetState(TCheckBoxState value) {
    if (value == FState) return;
    FState = value;
    if (FWidget) Perform(BM_SETCHECK, static_cast<WPARAM>(value));
    if (!FClicksDisabled) Click();
}

void TCheckBox::Toggle() {
    switch (FState) {
        case TCheckBoxState::cbUnchecked:
            SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
            break;
        case TCheckBoxState::cbChecked: SetState(TCheckBoxState::cbUnchecked); break;
        case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbChecked); break;
    }
}

void TCheckBox::CNCommand(TMessage& m) {
    if (m.WParamHi() == BN_CLICKED) Toggle();
}

void TCheckBox::DefaultHandler(TMessage& m) {
    auto* box = qobject_cast<QCheckBox*>(FWidget);
    if (m.Msg == BM_SETCHECK && box) {
        const QSignalBlocker blocker(box);
        if (m.WParam == BST_INDETERMINATE) box->setTristate(true);
        box->setCheckState(m.WParam == BST_CHECKED         ? Qt::Checked
                           : m.WParam == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                           : Qt::Unchecked);
        return;
    }
    if (m.Msg == BM_GETCHECK) {
        m.Result = box ? (box->checkState() == Qt::Checked ? BST_CHECKED
                          : box->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : BST_UNCHECKED)
                       : static_cast<LRESULT>(FState);
        return;
    }
    if (m.Msg == BM_CLICK && box) {
        box->click();
        return;
    }
    TButtonControl::DefaultHandler(m);
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    FWidth = 113;
    FHeight = 17;
    FTabStop = false;
}

QWidget* TRadioButton::CreateWidget() {
    auto* button = new TControlledCheck<QRadioButton>(this);
    button->setAutoExclusive(false);
    QObject::connect(button, &QRadioButton::clicked, [button] {
        OnControl<TRadioButton>(button, [](TRadioButton* control) { control->SendCommandNotification(BN_CLICKED); });
    });
    return button;
}

void TRadioButton::InitWidget() {
    TButtonControl::InitWidget();
    auto* button = static_cast<QRadioButton*>(FWidget);
    button->setChecked(FChecked);
    button->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TRadioButton::SetAlignment(TLeftRight value) {
    FAlignment = value;
    if (FWidget)
        FWidget->setLayoutDirection(value == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

void TRadioButton::SetChecked(bool value) {
    if (value == FChecked) return;
    FChecked = value;
    SetTabStop(value);
    if (FWidget) Perform(BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED);
    if (!value) return;
    if (FParent) {
        for (int i = 0; i < FParent->GetControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(FParent->GetControl(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    }
    if (!FClicksDisabled) Click();
}

void TRadioButton::CNCommand(TMessage& m) {
    if (m.WParamHi() == BN_CLICKED) SetChecked(true);
}

void TRadioButton::DefaultHandler(TMessage& m) {
    auto* button = qobject_cast<QRadioButton*>(FWidget);
    if (m.Msg == BM_SETCHECK && button) {
        const QSignalBlocker blocker(button);
        button->setChecked(m.WParam == BST_CHECKED);
        return;
    }
    if (m.Msg == BM_GETCHECK) {
        m.Result = (button ? button->isChecked() : FChecked) ? BST_CHECKED : BST_UNCHECKED;
        return;
    }
    if (m.Msg == BM_CLICK && button) {
        button->click();
        return;
    }
    TButtonControl::DefaultHandler(m);
}

// ---------------------------------------------------------------------------
// Labels

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    ControlStyle.Include(TControlStyleFlag::csReplicatable);
    FWidth = 65;
    FHeight = 17;
    FAutoSize = true;
}

UINT TCustomLabel::TextFormat() const {
    UINT format = DT_EXPANDTABS;
    if (FWordWrap) format |= DT_WORDBREAK;
    if (FAlignment == taCenter) format |= DT_CENTER;
    else if (FAlignment == taRightJustify) format |= DT_RIGHT;
    if (!FShowAccelChar) format |= DT_NOPREFIX;
    return format;
}

void TCustomLabel::DoDrawText(TRect& rect, UINT format) {
    std::string text = GetText();
    if ((format & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += " ";
    if (format & DT_CALCRECT) {
        MeasureText(FFont->ToQFont(), text, rect, format);
        return;
    }
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(FFont);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    QPainter* painter = canvas->GetHandle();
    if (!painter) return;
    if (!FEnabled) {
        TRect shifted = rect;
        OffsetRect(shifted, 1, 1);
        painter->setPen(ToQColor(clBtnHighlight));
        DrawTextOn(painter, text, shifted, format);
        painter->setPen(ToQColor(clBtnShadow));
    }
    DrawTextOn(painter, text, rect, format);
}

bool TCustomLabel::KeptBoxLine(QString& line) {
    if (FTransparent || !FEnabled || FLayout != TTextLayout::tlTop) return false;
    const UINT format = TextFormat();
    if (format & (DT_WORDBREAK | DT_CENTER | DT_RIGHT)) return false;
    const std::string text = GetText();
    line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return (format & DT_NOPREFIX) || !line.contains(QLatin1Char('&'));
}

bool TCustomLabel::PaintKeptBox(const TRect& client) {
    QString line;
    if (!KeptBoxLine(line)) return false;
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(FFont);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    QPainter* painter = canvas->GetHandle();
    if (!painter || painter->layoutDirection() != Qt::LeftToRight) return false;
    const TDeviceContextState* state = DeviceContextState(painter, false);
    if (state && state->Path == TDeviceContextState::TPath::Open) return false;
    const QRect box(client.Left, client.Top, client.Width(), client.Height());
    return DrawShapedBoxTop(painter, box, ToQColor(FColor), QPointF(box.topLeft()), line);
}

// A plain label (its own class, whose paint is this one) is one kept box:
// drawn at its place with the painter's font and pen set as its canvas sets
// them and put back after, and nothing outside the box.
bool TCustomLabel::PaintInPlace(HDC dc) {
    if (!dc || typeid(*this) != typeid(TLabel)) return false;
    if (dc->layoutDirection() != Qt::LeftToRight || dc->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // The canvas would put the context's character spacing into the font.
    if (const TDeviceContextState* state = DeviceContextState(dc, false);
        state && (state->CharacterExtra != 0 || state->Path == TDeviceContextState::TPath::Open))
        return false;
    const QFont& font = FFont->QtFont();
    const bool spaced = font.letterSpacingType() == QFont::AbsoluteSpacing
                            ? font.letterSpacing() != 0
                            : font.letterSpacing() != 0 && font.letterSpacing() != 100;
    if (spaced) return false;
    QString line;
    if (!KeptBoxLine(line)) return false;
    const TRect client = GetClientRect();
    const QRect box(FLeft + client.Left, FTop + client.Top, client.Width(), client.Height());
    const QFont oldFont = dc->font();
    const QPen oldPen = dc->pen();
    const bool newFont = !(oldFont == font);
    if (newFont) dc->setFont(font);
    // The pen of the last colour asked for, kept: the labels of a form
    // mostly share one, and a pen made anew is allocated.
    thread_local QPen pen;
    if (const QColor colour = ToQColor(FFont->GetColor()); !(pen.color() == colour)) pen = QPen(colour);
    const bool newPen = !(oldPen == pen);
    if (newPen) dc->setPen(pen);
    const bool drawn = DrawShapedBoxTop(dc, box, ToQColor(FColor), QPointF(box.topLeft()), line);
    if (newFont) dc->setFont(oldFont);
    if (newPen) dc->setPen(oldPen);
    return drawn;
}

void TCustomLabel::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    if (PaintKeptBox(client)) return;
    if (!FTransparent) {
        canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        canvas->GetBrush()->SetColor(FColor);
        canvas->FillRect(client);
    }
    TRect rect = client;
    if (FLayout != TTextLayout::tlTop) {
        TRect measured = Rect(0, 0, client.Width(), 0);
        DoDrawText(measured, TextFormat() | DT_CALCRECT);
        const int offset = FLayout == TTextLayout::tlBottom ? client.Height() - measured.Height()
                                                            : (client.Height() - measured.Height()) / 2;
        OffsetRect(rect, 0, offset);
    }
    DoDrawText(rect, TextFormat());
}

void TCustomLabel::AdjustSize() {
    if (!FAutoSize || IsLoading()) return;
    TRect rect = Rect(0, 0, FWordWrap ? FWidth : 0, 0);
    DoDrawText(rect, TextFormat() | DT_CALCRECT);
    int left = FLeft;
    if (!FWordWrap) {
        if (FAlignment == taRightJustify) left = FLeft + FWidth - rect.Width();
        else if (FAlignment == taCenter) left = FLeft + (FWidth - rect.Width()) / 2;
    }
    SetBounds(left, FTop, FWordWrap ? FWidth : rect.Width(), rect.Height());
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == FAlignment) return;
    FAlignment = value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (value == FLayout) return;
    FLayout = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (value == FWordWrap) return;
    FWordWrap = value;
    AdjustSize();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    if (value == FTransparent) return;
    FTransparent = value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (value == FShowAccelChar) return;
    FShowAccelChar = value;
    AdjustSize();
    Invalidate();
}

// ---------------------------------------------------------------------------
// Group boxes

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    ControlStyle = {TControlStyleFlag::csAcceptsControls, TControlStyleFlag::csCaptureMouse,
                    TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                    TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csReplicatable};
    FWidth = 185;
    FHeight = 105;
}

int TCustomGroupBox::CaptionHeight() {
    EnsureQtApplication();
    return QFontMetrics(FFont->ToQFont()).height();
}

void TCustomGroupBox::AdjustClientRect(TRect& rect) {
    rect.Top += CaptionHeight();
    InflateRect(rect, -2, -2);
}

void TCustomGroupBox::CMTextChanged(TMessage& m) {
    TCustomControl::CMTextChanged(m);
    Invalidate();
}

void TCustomGroupBox::Paint() {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(FFont);
    // The line height of the font (of any text, so of none: that sets the
    // painter up for text as well, without shaping any).
    const int h = canvas->TextExtent(std::string()).cy;
    TRect r = Rect(0, h / 2 - 1, FWidth, FHeight);
    // An etched frame: highlight, then shadow one pixel up and left.
    r.Left += 1;
    r.Top += 1;
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(clBtnHighlight);
    if (QPainter* painter = canvas->GetHandle(); painter && !IsRectEmpty(r)) {
        // Both frames' lines in one pass over the paint's region, as
        // FrameRect would draw them one frame after the other.
        const QColor colours[2] = {ToQColor(clBtnHighlight), ToQColor(clBtnShadow)};
        QRect places[8];
        QColor placeColours[8];
        TColouredRect lines[8];
        for (int i = 0; i < 2; ++i) {
            const QRect q(r.Left - i, r.Top - i, r.Width(), r.Height());
            places[4 * i] = QRect(q.left(), q.top(), q.width(), 1);
            places[4 * i + 1] = QRect(q.left(), q.bottom(), q.width(), 1);
            places[4 * i + 2] = QRect(q.left(), q.top(), 1, q.height());
            places[4 * i + 3] = QRect(q.right(), q.top(), 1, q.height());
            for (int k = 4 * i; k < 4 * i + 4; ++k) {
                placeColours[k] = colours[i];
                lines[k] = {places[k], colours[i]};
            }
        }
        painter->setPen(Qt::NoPen);
        if (painter->testRenderHint(QPainter::Antialiasing)) painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
        // All eight written at once where the painter allows it.
        if (!FillSolidRects(painter, places, placeColours, 8)) FillRectsInRegion(painter, lines, 8);
    }
    OffsetRect(r, -1, -1);
    canvas->GetBrush()->SetColor(clBtnShadow);
    const std::string caption = GetText();
    if (caption.empty()) return;
    // The caption measured again only when its font, text or line height
    // changes.
    const QFont font = FFont->ToQFont();
    TCaptionExtent& known = FCaptionExtent;
    if (!known.Made || known.LineHeight != h || known.Text != caption || !(known.Font == font)) {
        TRect measured = Rect(8, 0, 0, h);
        MeasureText(font, caption, measured, DT_SINGLELINE | DT_LEFT);
        known = {font, caption, h, measured, true};
    }
    TRect text = known.Extent;
    canvas->GetBrush()->SetColor(FColor);
    canvas->FillRect(text);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
    if (QPainter* painter = canvas->GetHandle()) {
        if (!FEnabled) painter->setPen(ToQColor(clGrayText));
        DrawTextOn(painter, caption, text, DT_SINGLELINE | DT_LEFT);
    }
}

// ---------------------------------------------------------------------------
// Owner-drawn items

namespace {

// Paints and sizes the items of an owner-drawn list through the control.
class TOwnerDrawDelegate : public QStyledItemDelegate {
public:
    TOwnerDrawDelegate(QWidget* bridged, QObject* parent, std::function<bool()> ownerDrawn,
                       std::function<void(HDC, int, const TRect&, bool, bool)> paint, std::function<int(int)> height)
        : QStyledItemDelegate(parent), FBridged(bridged), FControl(BridgeOf(bridged)->Control),
          FOwnerDrawn(std::move(ownerDrawn)), FPaint(std::move(paint)), FHeight(std::move(height)) {}
    // Owner-drawn while the control still holds the widget.
    bool OwnerDrawn() const {
        TWidgetBridge* bridge = BridgeOf(FBridged);
        return bridge && bridge->Control == FControl && FOwnerDrawn();
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!OwnerDrawn()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect r = option.rect;
        painter->save();
        try {
            FPaint(painter, index.row(), TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
                   option.state.testFlag(QStyle::State_Selected), option.state.testFlag(QStyle::State_HasFocus));
        } catch (...) {
            painter->restore();
            HandleGuiExceptionFor(FControl);
            return;
        }
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!OwnerDrawn()) return QStyledItemDelegate::sizeHint(option, index);
        int height = 16;
        try {
            height = FHeight(index.row());
        } catch (...) {
            HandleGuiExceptionFor(FControl);
        }
        return {option.rect.width(), std::clamp(height, 1, 4096)};
    }

private:
    QWidget* FBridged;
    TWinControl* FControl;
    std::function<bool()> FOwnerDrawn;
    std::function<void(HDC, int, const TRect&, bool, bool)> FPaint;
    std::function<int(int)> FHeight;
};

}  // namespace

void InstallOwnerDrawDelegate(QWidget* bridged, QAbstractItemView* view, std::function<bool()> ownerDrawn,
                              std::function<void(HDC, int, const TRect&, bool, bool)> paint,
                              std::function<int(int)> height) {
    view->setItemDelegate(
        new TOwnerDrawDelegate(bridged, view, std::move(ownerDrawn), std::move(paint), std::move(height)));
}

TOwnerDrawItems::TOwnerDrawItems() : FCanvas(new TCanvas) {}

TOwnerDrawItems::~TOwnerDrawItems() { delete FCanvas; }

void TOwnerDrawItems::DrawOwnerItem(TWinControl* control, HDC painter, int index, const TRect& rect,
                                    TOwnerDrawState state, const std::string& text) {
    FCanvas->Lock();
    FCanvas->SetHandle(painter);
    try {
        FCanvas->SetFont(control->GetFont());
        const bool selected = state.Contains(odSelected);
        FCanvas->GetBrush()->SetColor(selected ? clHighlight : control->GetColor());
        if (selected) FCanvas->GetFont()->SetColor(clHighlightText);
        if (OnDrawItem) {
            OnDrawItem(control, index, rect, state);
        } else {
            FCanvas->FillRect(rect);
            FCanvas->TextOut(rect.Left + 2, rect.Top, text);
        }
    } catch (...) {
        FCanvas->SetHandle(nullptr);
        FCanvas->Unlock();
        throw;
    }
    FCanvas->SetHandle(nullptr);
    FCanvas->Unlock();
}

int TOwnerDrawItems::MeasureOwnerItem(TWinControl* control, int index, bool variable) {
    int height = FItemHeight;
    if (variable && OnMeasureItem) OnMeasureItem(control, index, height);
    return height;
}

// ---------------------------------------------------------------------------
// Combo boxes

class TQtComboBox : public TBridged<QComboBox> {
public:
    using TBridged<QComboBox>::TBridged;
    // An owner-drawn box draws its chosen item on its face too.
    void paintEvent(QPaintEvent* event) override {
        TWidgetBridge* bridge = BridgeOf(this);
        auto* control = bridge ? static_cast<TCustomComboBox*>(bridge->Control) : nullptr;
        if (!control || !control->IsOwnerDraw() || isEditable()) {
            QComboBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        option.currentIcon = QIcon();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        if (currentIndex() < 0) return;
        const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        OnControl<TCustomComboBox>(bridge, [&](TCustomComboBox* c) {
            c->PaintItem(&painter, currentIndex(), TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, hasFocus(),
                         hasFocus(), true);
        });
    }
    void showPopup() override {
        OnControl<TCustomComboBox>(this, [](TCustomComboBox* control) { control->SendCommandNotification(CBN_DROPDOWN); });
        QComboBox::showPopup();
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        OnControl<TCustomComboBox>(this, [](TCustomComboBox* control) { control->SendCommandNotification(CBN_CLOSEUP); });
    }
};

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner), FItems(new TItemStrings) {
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csSetCaption,
                    TControlStyleFlag::csDoubleClicks, TControlStyleFlag::csFixedHeight};
    FWidth = 145;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FItems->OnItemChange = [this](TStringsChange change, int index) { ItemsChanged(change, index); };
}

TCustomComboBox::~TCustomComboBox() {
    DestroyHandle();
    delete FItems;
}

QWidget* TCustomComboBox::CreateWidget() {
    auto* combo = new TQtComboBox(this);
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), [combo](int) {
        OnControl<TCustomComboBox>(combo, [](TCustomComboBox* control) { control->SendCommandNotification(CBN_SELCHANGE); });
    });
    return combo;
}

void TCustomComboBox::InitWidget() {
    auto* combo = static_cast<QComboBox*>(FWidget);
    const QSignalBlocker blocker(combo);
    combo->setEditable(FStyle == TComboBoxStyle::csDropDown || FStyle == TComboBoxStyle::csSimple);
    InstallOwnerDrawDelegate(
        combo, combo->view(), [this] { return IsOwnerDraw(); },
        [this](HDC painter, int index, const TRect& cell, bool selected, bool focused) {
            PaintItem(painter, index, cell, selected, focused, false);
        },
        [this](int index) { return MeasureOwnerItem(this, index, FStyle == TComboBoxStyle::csOwnerDrawVariable); });
    // A text pasted into the box's edit is one line, as in an edit.
    if (combo->isEditable()) combo->setLineEdit(new TOneLineEdit<QLineEdit>(combo));
    if (QLineEdit* edit = combo->lineEdit()) {
        // The box's own limit (MaxLength) is the only one, as in an edit.
        edit->setMaxLength(std::numeric_limits<int>::max());
        ApplyTextLimit(edit, FMaxLength, FMaxLengthInCharacters);
        TWidgetBridge* bridge = BridgeOf(combo);
        QObject::connect(edit, &QLineEdit::textEdited, [bridge] {
            OnControl<TCustomComboBox>(bridge, [](TCustomComboBox* control) { control->SendCommandNotification(CBN_EDITCHANGE); });
        });
    }
    for (int i = 0; i < FItems->GetCount(); ++i) combo->addItem(ToQString(FItems->Get(i)));
    combo->setMaxVisibleItems(std::max(1, FDropDownCount));
    combo->setCurrentIndex(FItemIndex);
    const std::string text = FText;
    TWinControl::InitWidget();
    SetWidgetText(FItemIndex >= 0 && !combo->isEditable() ? FItems->Get(FItemIndex) : text);
}

void TCustomComboBox::AdjustWidgetPalette(QPalette& palette) {
    palette.setColor(QPalette::Base, ToQColor(FColor));
}

void TCustomComboBox::ItemsChanged(TStringsChange change, int index) {
    auto* combo = qobject_cast<QComboBox*>(FWidget);
    if (!combo) {
        if (change == TStringsChange::icCleared) FItemIndex = -1;
        else if (change == TStringsChange::icDeleted && index == FItemIndex) FItemIndex = -1;
        else if (change == TStringsChange::icDeleted && index < FItemIndex) --FItemIndex;
        else if (change == TStringsChange::icInserted && index <= FItemIndex) ++FItemIndex;
        return;
    }
    const QSignalBlocker blocker(combo);
    const QString editText = combo->isEditable() ? combo->currentText() : QString();
    switch (change) {
        case TStringsChange::icInserted: combo->insertItem(index, ToQString(FItems->Get(index))); break;
        case TStringsChange::icDeleted: combo->removeItem(index); break;
        case TStringsChange::icChanged: combo->setItemText(index, ToQString(FItems->Get(index))); break;
        case TStringsChange::icCleared: combo->clear(); break;
    }
    // Changing the list leaves the typed text alone.
    if (combo->isEditable() && change != TStringsChange::icChanged) combo->setEditText(editText);
}

int TCustomComboBox::GetItemIndex() {
    if (auto* combo = qobject_cast<QComboBox*>(FWidget)) {
        if (combo->isEditable() && combo->currentIndex() >= 0 &&
            combo->itemText(combo->currentIndex()) != combo->currentText())
            return -1;
        return combo->currentIndex();
    }
    return FItemIndex;
}

void TCustomComboBox::SetItemIndex(int value) {
    if (value < -1 || value >= FItems->GetCount()) value = -1;
    FItemIndex = value;
    if (FWidget) Perform(CB_SETCURSEL, static_cast<WPARAM>(value));
    else FText = value >= 0 ? FItems->Get(value) : "";
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    RecreateWnd();
}

void TCustomComboBox::SetItemHeight(int value) {
    if (value <= 0 || value == FItemHeight) return;
    FItemHeight = value;
    if (auto* combo = qobject_cast<QComboBox*>(FWidget)) combo->view()->doItemsLayout();
}

void TCustomComboBox::PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused, bool edit) {
    TOwnerDrawState state;
    if (selected) state.Include(odSelected);
    if (focused) state.Include(odFocused);
    if (edit) state.Include(odComboBoxEdit);
    if (!GetEnabled()) state.Include(odDisabled);
    DrawOwnerItem(this, painter, index, cell, state,
                  index >= 0 && index < FItems->GetCount() ? FItems->Get(index) : std::string());
}

void TCustomComboBox::SetDropDownCount(int value) {
    FDropDownCount = value;
    if (auto* combo = qobject_cast<QComboBox*>(FWidget)) combo->setMaxVisibleItems(std::max(1, value));
}

void TCustomComboBox::SetMaxLength(int value) {
    FMaxLength = std::max(0, value);
    if (auto* combo = qobject_cast<QComboBox*>(FWidget); combo && combo->lineEdit())
        ApplyTextLimit(combo->lineEdit(), FMaxLength, FMaxLengthInCharacters);
}

bool TCustomComboBox::WithinMaxLength(const std::string& text) const {
    return WithinLimit(text, FMaxLength, FMaxLengthInCharacters);
}

void TCustomComboBox::SetMaxLengthInCharacters(bool value) {
    FMaxLengthInCharacters = value;
    if (auto* combo = qobject_cast<QComboBox*>(FWidget); combo && combo->lineEdit())
        ApplyTextLimit(combo->lineEdit(), FMaxLength, FMaxLengthInCharacters);
}

void TCustomComboBox::Clear() {
    FItems->Clear();
    SetText("");
}

std::string TCustomComboBox::GetWidgetText() {
    if (auto* combo = qobject_cast<QComboBox*>(FWidget)) return FromQString(combo->currentText());
    return FText;
}

void TCustomComboBox::SetWidgetText(const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(FWidget);
    if (!combo) return;
    const QSignalBlocker blocker(combo);
    if (combo->isEditable()) {
        combo->setEditText(ToQString(text));
    } else {
        // A list-only combo shows one of its items.
        combo->setCurrentIndex(FItems->IndexOf(text));
    }
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
    if (OnSelect) OnSelect(this);
    else Change();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        CNCommand(m);
        return;
    }
    TWinControl::Dispatch(m);
}

void TCustomComboBox::CNCommand(TMessage& m) {
    switch (m.WParamHi()) {
        case CBN_SELCHANGE:
            if (auto* combo = qobject_cast<QComboBox*>(FWidget)) FItemIndex = combo->currentIndex();
            Click();
            Select();
            break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: DropDown(); break;
        case CBN_CLOSEUP: CloseUp(); break;
        default: break;
    }
}

void TCustomComboBox::DefaultHandler(TMessage& m) {
    auto* combo = qobject_cast<QComboBox*>(FWidget);
    switch (m.Msg) {
        case CB_SHOWDROPDOWN:
            if (combo) {
                if (m.WParam) combo->showPopup();
                else combo->hidePopup();
            }
            m.Result = 1;
            return;
        case CB_GETDROPPEDSTATE:
            m.Result = combo && combo->view() && combo->view()->isVisible() ? 1 : 0;
            return;
        case CB_GETCURSEL:
            m.Result = GetItemIndex();
            return;
        case CB_SETCURSEL: {
            const int index = static_cast<int>(static_cast<intptr_t>(m.WParam));
            FItemIndex = index >= 0 && index < FItems->GetCount() ? index : -1;
            if (combo) {
                const QSignalBlocker blocker(combo);
                combo->setCurrentIndex(FItemIndex);
                if (FItemIndex < 0 && combo->isEditable()) combo->setEditText(QString());
            }
            m.Result = FItemIndex;
            return;
        }
        case CB_GETCOUNT:
            m.Result = FItems->GetCount();
            return;
        default:
            break;
    }
    TWinControl::DefaultHandler(m);
}

// ---------------------------------------------------------------------------
// List boxes

TCustomListBox::TCustomListBox(TComponent* owner) : TWinControl(owner), FItems(new TItemStrings) {
    ControlStyle = {TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
    FItems->OnItemChange = [this](TStringsChange change, int index) { ItemsChanged(change, index); };
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    if (auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated())) {
        list->doItemsLayout();
        list->viewport()->update();
    }
}

void TCustomListBox::SetItemHeight(int value) {
    if (value <= 0 || value == FItemHeight) return;
    FItemHeight = value;
    if (auto* list = qobject_cast<QListWidget*>(WidgetIfAllocated())) list->doItemsLayout();
}

void TCustomListBox::PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused) {
    TOwnerDrawState state;
    if (selected) state.Include(odSelected);
    if (focused) state.Include(odFocused);
    if (!GetEnabled()) state.Include(odDisabled);
    DrawOwnerItem(this, painter, index, cell, state,
                  index >= 0 && index < FItems->GetCount() ? FItems->Get(index) : std::string());
}

TCustomListBox::~TCustomListBox() {
    DestroyHandle();
    delete FItems;
}

QWidget* TCustomListBox::CreateWidget() {
    auto* list = new TBridgedScrollArea<QListWidget>(this);
    QObject::connect(list, &QListWidget::itemSelectionChanged, [list] {
        OnControl<TCustomListBox>(list, [](TCustomListBox* control) {
            if (!control->FUpdating) control->SendCommandNotification(LBN_SELCHANGE);
        });
    });
    QObject::connect(list, &QListWidget::itemDoubleClicked, [list] {
        OnControl<TCustomListBox>(list, [](TCustomListBox* control) { control->SendCommandNotification(LBN_DBLCLK); });
    });
    return list;
}

void TCustomListBox::InitWidget() {
    auto* list = static_cast<QListWidget*>(FWidget);
    FUpdating = true;
    TWinControl::InitWidget();
    list->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    for (int i = 0; i < FItems->GetCount(); ++i) {
        list->addItem(ToQString(FItems->Get(i)));
        if (FMultiSelect && i < static_cast<int>(FSelected.size()) && FSelected[static_cast<size_t>(i)])
            list->item(i)->setSelected(true);
    }
    list->setCurrentRow(FItemIndex);
    InstallOwnerDrawDelegate(
        list, list, [this] { return IsOwnerDraw(); },
        [this](HDC painter, int index, const TRect& cell, bool selected, bool focused) {
            PaintItem(painter, index, cell, selected, focused);
        },
        [this](int index) { return MeasureOwnerItem(this, index, FStyle == TListBoxStyle::lbOwnerDrawVariable); });
    FUpdating = false;
}

void TCustomListBox::AdjustWidgetPalette(QPalette& palette) {
    palette.setColor(QPalette::Base, ToQColor(FColor));
}

void TCustomListBox::ItemsChanged(TStringsChange change, int index) {
    if (change == TStringsChange::icCleared) FSelected.clear();
    else if (change == TStringsChange::icInserted && index <= static_cast<int>(FSelected.size()))
        FSelected.insert(FSelected.begin() + index, false);
    else if (change == TStringsChange::icDeleted && index < static_cast<int>(FSelected.size()))
        FSelected.erase(FSelected.begin() + index);
    auto* list = qobject_cast<QListWidget*>(FWidget);
    if (!list) {
        if (change == TStringsChange::icCleared || (change == TStringsChange::icDeleted && index == FItemIndex)) FItemIndex = -1;
        else if (change == TStringsChange::icDeleted && index < FItemIndex) --FItemIndex;
        else if (change == TStringsChange::icInserted && index <= FItemIndex) ++FItemIndex;
        return;
    }
    FUpdating = true;
    switch (change) {
        case TStringsChange::icInserted: list->insertItem(index, ToQString(FItems->Get(index))); break;
        case TStringsChange::icDeleted: delete list->takeItem(index); break;
        case TStringsChange::icChanged: list->item(index)->setText(ToQString(FItems->Get(index))); break;
        case TStringsChange::icCleared: list->clear(); break;
    }
    FUpdating = false;
}

int TCustomListBox::GetItemIndex() {
    if (auto* list = qobject_cast<QListWidget*>(FWidget)) return list->currentRow();
    return FItemIndex;
}

void TCustomListBox::SetItemIndex(int value) {
    if (value < -1 || value >= FItems->GetCount()) value = -1;
    FItemIndex = value;
    if (auto* list = qobject_cast<QListWidget*>(FWidget)) {
        FUpdating = true;
        list->setCurrentRow(value);
        if (value < 0) list->clearSelection();
        FUpdating = false;
    }
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (value == FMultiSelect) return;
    FMultiSelect = value;
    if (auto* list = qobject_cast<QListWidget*>(FWidget))
        list->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TCustomListBox::GetSelected(int index) {
    if (index < 0 || index >= FItems->GetCount())
        throw EListError(Format("Índice da lista fora dos limites (%d)", index));
    if (auto* list = qobject_cast<QListWidget*>(FWidget)) return list->item(index)->isSelected();
    if (!FMultiSelect) return index == FItemIndex;
    return index < static_cast<int>(FSelected.size()) && FSelected[static_cast<size_t>(index)];
}

void TCustomListBox::SetSelected(int index, bool value) {
    if (index < 0 || index >= FItems->GetCount())
        throw EListError(Format("Índice da lista fora dos limites (%d)", index));
    if (!FMultiSelect) {
        if (value) SetItemIndex(index);
        else if (GetItemIndex() == index) SetItemIndex(-1);
        return;
    }
    if (FSelected.size() < static_cast<size_t>(FItems->GetCount())) FSelected.resize(static_cast<size_t>(FItems->GetCount()));
    FSelected[static_cast<size_t>(index)] = value;
    if (auto* list = qobject_cast<QListWidget*>(FWidget)) {
        FUpdating = true;
        list->item(index)->setSelected(value);
        FUpdating = false;
    }
}

int TCustomListBox::GetSelCount() {
    if (!FMultiSelect) return -1;
    int count = 0;
    for (int i = 0; i < FItems->GetCount(); ++i)
        if (GetSelected(i)) ++count;
    return count;
}

int TCustomListBox::GetTopIndex() {
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    QListWidgetItem* top = list->itemAt(1, 1);
    return top ? list->row(top) : 0;
}

void TCustomListBox::SetTopIndex(int value) {
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    if (QListWidgetItem* item = list->item(value)) list->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

int TCustomListBox::ItemAtPos(const TPoint& p, bool existing) {
    auto* list = qobject_cast<QListWidget*>(GetWidget());
    const QPoint local = list->viewport()->mapFrom(list, QPoint(p.X, p.Y));
    QListWidgetItem* item = list->itemAt(local);
    if (item) return list->row(item);
    return existing ? -1 : FItems->GetCount();
}

void TCustomListBox::Dispatch(TMessage& m) {
    if (m.Msg == CN_COMMAND) {
        CNCommand(m);
        return;
    }
    TWinControl::Dispatch(m);
}

void TCustomListBox::CNCommand(TMessage& m) {
    switch (m.WParamHi()) {
        case LBN_SELCHANGE:
            if (auto* list = qobject_cast<QListWidget*>(FWidget)) {
                FItemIndex = list->currentRow();
                if (FMultiSelect) {
                    FSelected.assign(static_cast<size_t>(FItems->GetCount()), false);
                    for (int i = 0; i < list->count(); ++i) FSelected[static_cast<size_t>(i)] = list->item(i)->isSelected();
                }
            }
            Click();
            break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
    }
}
