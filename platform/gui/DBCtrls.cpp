// The data-aware controls and the navigator.
#include "gui/DBCtrls.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include "db/DBConsts.h"
#include "gui/DBGrids.h"
#include "gui/Dialogs.h"
#include "gui/Forms.h"
#include "gui/Jpeg.h"
#include "gui/KeptPictures.h"
#include "rtl/Utf8.h"

namespace {

// Links a control's field link to its handlers.
template <typename Control>
TFieldDataLink* NewFieldLink(Control* control) {
    // The link belongs to the control that asks for it, which deletes it in its destructor. Each
    // constructor sets its own handlers afterwards, as the controls differ in which of them they
    // need.
    auto* link = new TFieldDataLink;
    link->SetControl(control);
    return link;
}

// Attaches a data source, asking to hear when it goes.
void AttachSource(TComponent* control, TDataLink* link, TDataSource* value) {
    // Setting the same source again does nothing, so the notice is not asked for twice. A null
    // value just detaches the link.
    if (value == link->GetDataSource()) return;
    link->SetDataSource(value);
    if (value) value->FreeNotification(control);
}

// Drops a data source that is going away.
void ForgetSource(TDataLink* link, TComponent* component, TOperation operation) {
    // The link may be null: the navigator sets its own to null while it is destroyed. The other
    // source of a control with two links is left alone, as each link is compared with the
    // component by itself.
    if (operation == opRemove && link && component == link->GetDataSource()) link->SetDataSource(nullptr);
}

// The texts of a ";" list.
std::vector<std::string> SplitValues(const std::string& list) {
    // The result has at least one text, which lets TDBCheckBox::UpdateData take the front one
    // without a test. "Yes;Y" gives "Yes" and "Y"; "A;" gives "A" and an empty text, because the
    // loop runs once more when start equals the size; an empty list gives one empty text.
    std::vector<std::string> values;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        values.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return values;
}

// Every text of the list counts when a value is read, and letter case does not matter. Writing
// goes the other way with the first text alone.
bool ValueMatch(const std::string& list, const std::string& value) {
    for (const std::string& item : SplitValues(list))
        if (AnsiCompareText(item, value) == 0) return true;
    return false;
}

// Besides the printable characters, backspace (8), Ctrl+V (22) and Ctrl+X (24) count, as they
// change the text. Ctrl+C (3) does not, so copying leaves the record out of edit mode. Enter does
// not count either; the memo tests for it on its own.
bool IsTextChar(char16_t key) { return key == 8 || key == 22 || key == 24 || key >= 32; }

void Beep() { QApplication::beep(); }

// A control that loses the focus writes its change into the record. When
// that fails the focus goes back to it (the error goes on to the caller);
// the exit that this return of the focus causes is not handled again.
// Answers false when the exit was such a nested one.
template <typename Restore>
bool LeaveWritingRecord(TWinControl* control, TFieldDataLink* link, bool& exiting, Restore restore) {
    if (exiting) return false;
    exiting = true;
    try {
        link->UpdateRecord();
    } catch (...) {
        restore();
        control->SetFocus();
        // Cleared after SetFocus, so that a nested exit still finds it set, and before the error
        // goes on, so that the next real exit tries to write again. Left set, it would make the
        // control ignore every later exit.
        exiting = false;
        throw;
    }
    exiting = false;
    return true;
}

// The hints stand in the order of TNavigateBtn, as the navigator takes them by the button's
// number. A button added to or moved in that type needs the same change here.
constexpr const char* kNavigatorHints[NavigateButtonCount] = {
    "Primeiro registro", "Registro anterior", "Próximo registro", "Último registro", "Inserir registro",
    "Excluir registro",  "Editar registro",   "Gravar edição",    "Cancelar edição", "Atualizar dados"};

}   // namespace

// The answer 0 stands for no limit, and a negative size counts as 0 too. A string field of size 20
// gives 20; an integer field, a blob that is no memo and a null field give 0. The unit of the
// number differs by type, see FieldLimitInCharacters.
int FieldTextLimit(const TField* field) {
    if (!field) return 0;
    const TFieldType type = field->GetDataType();
    const bool limited = field->IsBlob() ? IsMemoFieldType(type)
                                         : type == ftString || type == ftWideString || type == ftBytes ||
                                               type == ftVarBytes;
    return limited ? std::max(0, field->GetSize()) : 0;
}

// Tells the unit of FieldTextLimit: characters for the two string types, bytes for the memo,
// ftBytes and ftVarBytes fields. A null field answers false.
bool FieldLimitInCharacters(const TField* field) {
    return field && !field->IsBlob() && (field->GetDataType() == ftString || field->GetDataType() == ftWideString);
}

// A field with an OnGetText handler counts as text whatever its type, since the handler decides
// what is shown. Without one, blobs other than memos and the two bytes types are handled as raw
// bytes.
bool FieldEditedAsBytes(const TField* field) {
    if (!field || field->OnGetText) return false;
    const TFieldType type = field->GetDataType();
    return field->IsBlob() ? !IsMemoFieldType(type) : type == ftBytes || type == ftVarBytes;
}

// Accepts the field's bytes when they decode as UTF-8 from start to end and hold no control
// characters, which are those below 0x20 and from 0x7F to 0x9F. With lines set, CR, LF and tab
// pass as well: "a", LF, "b" is text for a memo and refused for an edit. The text argument is
// changed on success alone, so after false the caller still has what it put there.
bool FieldBytesText(const TField* field, std::string& text, bool lines) {
    std::string bytes = field->GetAsString();
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const size_t length = qv_utf8::DecodeValid(bytes, i, cp);
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        // A memo's lines end in CR LF, LF or CR: it writes back the breaks
        // the bytes have.
        const bool line = lines && (cp == '\r' || cp == '\n' || cp == '\t');
        if (length == 0 || (control && !line)) return false;
        i += length;
    }
    text = std::move(bytes);
    return true;
}

// The limit is compared with the length in bytes; 0 or less means none. Text over the limit is
// refused rather than cut, because an edit holding a cut text would write it back and lose the
// rest of the value.
bool FieldBytesEditText(const TField* field, int MaxLength, std::string& text) {
    return FieldBytesText(field, text) && (MaxLength <= 0 || text.size() <= static_cast<size_t>(MaxLength));
}

// The field must not be null: the test for bytes answers false for null, and the display text is
// then asked of the field itself.
std::string FieldListText(const TField* field) {
    std::string text;
    if (FieldEditedAsBytes(field) && FieldBytesText(field, text)) return text;
    return field->GetDisplayText();
}

namespace {

// A line of a text and the break that ends it (CR LF, LF or a lone CR, or
// a character an editor shows as a line break: a paragraph or line
// separator or a frame mark; none for the last line).
struct TTextLine {
    // Both views point into the text that was split and hold no copy, so that text must outlive
    // the lines.
    std::string_view Text;
    std::string_view Break;
};

// The length of the line break at text[at], 0 where none starts there.
size_t LineBreakAt(std::string_view text, size_t at) {
    // The position must lie inside the text. CR LF counts as one break of length 2, so it never
    // splits into two lines. The breaks of three bytes are compared whole, and the length test in
    // front refuses a sequence cut off by the end of the text.
    const char c = text[at];
    if (c == '\n') return 1;
    if (c == '\r') return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if ((c != '\xE2' && c != '\xEF') || text.size() - at < 3) return 0;
    const std::string_view next = text.substr(at, 3);
    return next == "\xE2\x80\xA8" || next == "\xE2\x80\xA9" || next == "\xEF\xB7\x90" || next == "\xEF\xB7\x91"
               ? 3
               : 0;
}

// Gives one line more than there are breaks, so the result is never empty and its last line is the
// one with an empty Break. "a\r\nb" gives "a" with CR LF and "b" with none; "a\n" gives "a" with
// LF and an empty last line.
std::vector<TTextLine> SplitTextLines(std::string_view text) {
    std::vector<TTextLine> lines;
    size_t start = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t breakLength = LineBreakAt(text, at);
        if (breakLength == 0) continue;
        lines.push_back({text.substr(start, at - start), text.substr(at, breakLength)});
        start = at + breakLength;
        // One before the next line's start, because the loop adds one. Without it the LF of a CR
        // LF would be taken for a break of its own.
        at = start - 1;
    }
    lines.push_back({text.substr(start), {}});
    return lines;
}

}   // namespace

std::string KeepLineBreaks(std::string_view stored, std::string_view edited) {
    const std::vector<TTextLine> before = SplitTextLines(stored);
    const std::vector<TTextLine> after = SplitTextLines(edited);
    size_t lf = 0, crlf = 0, cr = 0;
    for (const TTextLine& line : before) {
        if (line.Break == "\n") ++lf;
        else if (line.Break == "\r\n") ++crlf;
        else if (line.Break == "\r") ++cr;
    }
    // A break with no counterpart gets the kind that the stored text uses more than either of the
    // others. A tie, or a text without such breaks, gives CR LF: one LF and one CR LF come out as
    // CR LF.
    const std::string_view newBreak = lf > crlf && lf > cr ? "\n" : cr > crlf && cr > lf ? "\r" : "\r\n";
    // The lines the user left as they were at the start and at the end: the
    // breaks after them, and the one before the first of those at the end,
    // stand where they stood.
    const size_t common = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < common && before[head].Text == after[head].Text) ++head;
    // Bounded by what the head left over, so that no line is matched from both ends. For stored
    // "x\nx" and edited "x" the head takes the single line and the tail stays 0.
    size_t tail = 0;
    while (tail < common - head && before[before.size() - 1 - tail].Text == after[after.size() - 1 - tail].Text)
        ++tail;
    std::string text;
    text.reserve(edited.size());
    for (size_t i = 0; i < after.size(); ++i) {
        text += after[i].Text;
        if (after[i].Break.empty()) continue;
        std::string_view lineBreak = newBreak;
        // The last stored line has no break to give, so lines added after it fall through to the
        // new break. Stored "a\rb" and edited "a\r\nb\r\nc" match two lines at the head: the first
        // break is the stored CR, the second is the new break, also CR here, giving "a\rb\rc".
        if (i < head && !before[i].Break.empty()) {
            lineBreak = before[i].Break;
        } else if (i + 1 + tail >= after.size() && i + before.size() >= after.size()) {
            // A break before one of the lines at the end: it stood after
            // line i - (after - before) of stored.
            lineBreak = before[i + before.size() - after.size()].Break;
        }
        text += lineBreak;
    }
    return text;
}

// Decides whether a control's limit follows the field. A Current that is neither 0 nor the limit
// last taken was set by someone else and stays: Current 10 with Taken 20 answers false and changes
// nothing. Current 20 with Taken 20 and a field of size 30 sets Taken to 30 and answers true,
// which tells the caller to put the new limit in force. Taken is renewed even where the answer is
// false because both are equal.
bool FollowFieldLimit(int Current, int& Taken, const TField* field) {
    if (Current != 0 && Current != Taken) return false;
    Taken = FieldTextLimit(field);
    return Taken != Current;
}

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner), FDataLink(NewFieldLink(this)) {
    // The edit starts read only, as no record is being edited yet. EditingChange sets the flag
    // from then on.
    TCustomEdit::SetReadOnly(true);
    // The limit taken from a text field is its size: characters (from a
    // bytes or memo field, bytes: TakeFieldLimit sets the count).
    SetMaxLengthInCharacters(true);
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject*) { EditingChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBEdit::~TDBEdit() {
    // The handlers go first, so that nothing the link does while it is deleted calls back into a
    // control that is being destroyed. The other controls' destructors follow the same order.
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    delete FDataLink;
}

void TDBEdit::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

void TDBEdit::Notification(TComponent* component, TOperation operation) {
    TCustomEdit::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

// Shows the field's current value. A focused edit of a field that can change gets the edit text,
// and any other gets the display text, so a formatted value turns into its plain form on entry and
// back on exit. FBytesKept is worked out anew each time: it marks a value the edit cannot hold as
// its text, which therefore must be neither typed over nor written back.
void TDBEdit::DataChange() {
    TField* field = FDataLink->GetField();
    const std::string old = GetText();
    std::string text;
    // Comes before the text is chosen, since FieldBytesEditText below measures the bytes against
    // the limit now in force. A limit that changed to 0 does not count as limited, as it cuts
    // nothing.
    const bool limited = TakeFieldLimit(field) && GetMaxLength() != 0;
    const bool bytesKept = FBytesKept;
    FBytesKept = false;
    if (field) {
        const bool editText = FFocused && FDataLink->GetCanModify();
        if (FieldEditedAsBytes(field)) {
            // Focused, the edit shows the bytes where it holds them whole
            // as its text; their kind otherwise.
            FBytesKept = !editText || !FieldBytesEditText(field, GetMaxLength(), text);
            if (FBytesKept) text = field->GetDisplayText();
        } else {
            text = editText ? field->GetText() : field->GetDisplayText();
            // A text holding a zero byte is kept, as bytes are that are no text.
            FBytesKept = editText && TextHoldsZeroByte(text);
        }
    } else if (IsDesigning()) {
        text = GetName();
    }
    // The read-only state depends on FBytesKept as well as on the link, and a move to another
    // record may change the one without the other.
    if (FBytesKept != bytesKept) EditingChange();
    // The edit tells of every new record, even one with the same text. The
    // same text leaves the edit as it is (unless a new limit just cut it);
    // a new one may still come out as the old, cut to the limit.
    if (text == old && !limited) {
        TCustomEdit::Change();
        return;
    }
    // Change adds one to this counter, so comparing it after the text is set shows whether the
    // edit already told of the new record. With a limit of 3, an old text "abc" and a new one
    // "abcd" cut to "abc", the count may stand still, and the last line of the method then tells
    // of it.
    const unsigned told = FChangesTold;
    if (limited) {
        SetText(text);
    } else {
        // SetText would read the text again to find it differs from the
        // old one, which it does.
        Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        Perform(CM_TEXTCHANGED);
    }
    // An edit whose text changed told of it; one that kept the old text
    // (the new one cut to it) is told here.
    if (FChangesTold == told && GetText() == old) TCustomEdit::Change();
}

// At design time the field's limit is not taken. True means that the edit's limit has changed.
bool TDBEdit::TakeFieldLimit(TField* field) {
    return !IsDesigning() && ::TakeFieldLimit(this, FFieldLimit, field);
}

// Typing is allowed while the record is being edited and the edit holds the value as text; either
// condition failing makes it read only.
void TDBEdit::EditingChange() { TCustomEdit::SetReadOnly(!FDataLink->GetEditing() || FBytesKept); }

void TDBEdit::UpdateData() {
    TField* field = FDataLink->GetField();
    // With FBytesKept set the edit shows the kind of the value, or part of it, and writing that
    // would replace the real bytes in the record.
    if (!field || FBytesKept) return;
    // The field's own text, typed over and back again, is not written: it
    // may show the value rounded (a time stamp's microseconds, a double's
    // digits past the fifteenth), and written it would store that instead.
    const std::string text = GetText();
    if (text != field->GetText()) field->SetText(text);
}

// The count goes up for changes by the user and by DataChange alike, which is what DataChange
// relies on. The link is told before the inherited Change runs.
void TDBEdit::Change() {
    ++FChangesTold;
    FDataLink->Modified();
    TCustomEdit::Change();
}

// Delete and Shift+Insert change the text without passing through KeyPress as a character, so the
// edit of the record has to start here. The key is tested after the inherited call, which may have
// changed it.
void TDBEdit::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomEdit::KeyDown(key, shift);
    if (FBytesKept) return;
    if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(TShiftStateFlag::ssShift))) FDataLink->Edit();
}

void TDBEdit::KeyPress(char16_t& key) {
    TCustomEdit::KeyPress(key);
    if (key == 27) {
        // Escape shows the field's value again and drops what was typed. The key is then set to 0
        // so that it is not handled further.
        FDataLink->Reset();
        SelectAll();
        key = 0;
        return;
    }
    if (IsTextChar(key) && key != 0) {
        // Typing starts editing the record; a field that cannot change,
        // or bytes the edit does not show, refuse the key.
        if (FBytesKept || !FDataLink->Edit()) {
            key = 0;
            Beep();
        }
    }
}

void TDBEdit::CMEnter(TMessage& m) {
    // Focused, the edit shows the field's edit text.
    FFocused = true;
    // FFocused must already be set here: Reset has the field shown again, and DataChange reads the
    // flag to choose the edit text over the display text.
    FDataLink->Reset();
    TCustomEdit::CMEnter(m);
}

// The record is written while FFocused is still set, as the edit then holds the edit text that
// UpdateData compares with. Clearing the flag and resetting the link afterwards brings back the
// display text. When the write fails, the flag stays set, which fits the focus going back to the
// edit.
void TDBEdit::CMExit(TMessage& m) {
    if (!LeaveWritingRecord(this, FDataLink, FExiting, [this] { SelectAll(); })) return;
    FFocused = false;
    FDataLink->Reset();
    TCustomEdit::CMExit(m);
}

void TDBEdit::Dispatch(TMessage& m) {
    // The sender gets the link itself, as a pointer in the result, and the control goes on owning
    // it. The other data controls answer this message in the same way.
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomEdit::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBMemo

TDBMemo::TDBMemo(TComponent* owner) : TCustomMemo(owner), FDataLink(NewFieldLink(this)) {
    TCustomEdit::SetReadOnly(true);
    // The limit taken from a text field is its size: characters (from a
    // bytes or memo field, bytes: TakeFieldLimit sets the count).
    SetMaxLengthInCharacters(true);
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnEditingChange = [this](TObject*) { EditingChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBMemo::~TDBMemo() {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    delete FDataLink;
}

void TDBMemo::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

void TDBMemo::Notification(TComponent* component, TOperation operation) {
    TCustomMemo::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

// Switching it on loads the current record's memo at once. Switching it off leaves what is shown
// until the next DataChange.
void TDBMemo::SetAutoDisplay(bool value) {
    if (value == FAutoDisplay) return;
    FAutoDisplay = value;
    if (value) LoadMemo();
}

namespace {

// A memo field holds text: the memo shows and writes its edit text, through
// the field's OnGetText and OnSetText where it has them (as an edit does);
// any other blob its bytes as they are.
bool IsMemoText(const TField* field) {
    return field->GetDataType() == ftMemo || field->GetDataType() == ftFmtMemo;
}

}   // namespace

// FMemoLoaded means that the memo holds the field's whole value and may be edited and written. It
// stays false for a text with a zero byte and for a blob whose bytes are no text: both are shown
// in some form but remain read only. A memo already loaded is not read again, so DataChange clears
// the flag before it calls here.
void TDBMemo::LoadMemo() {
    TField* field = FDataLink->GetField();
    if (FMemoLoaded || !field || !field->IsBlob()) return;
    std::string text;
    if (IsMemoText(field)) {
        text = field->GetText();
        // A text holding a zero byte is shown up to it and kept as it is.
        if (TextHoldsZeroByte(text)) {
            SetText(text);
            return;
        }
    } else if (!BlobText(field, text)) {
        SetText(field->GetDisplayText());
        return;
    }
    ShowFieldText(text);
    // Set after the text is shown: while ShowFieldText runs, Change still finds the flag false and
    // does not report the loading to the link as a change by the user.
    FMemoLoaded = true;
    EditingChange();
}

void TDBMemo::ShowFieldText(const std::string& text) {
    // The memo gives its lines out ending in CR LF: the same lines with
    // other breaks are the text it shows, and showing them again would put
    // the caret back at the start (as the first key typed starts editing
    // the record, which shows the field again).
    if (KeepLineBreaks(text, GetText()) != text) SetText(text);
}

// Lines are allowed here, unlike for an edit, so CR, LF and tab do not make the blob count as
// unreadable.
bool TDBMemo::BlobText(TField* field, std::string& text) { return FieldBytesText(field, text, true); }

void TDBMemo::TakeFieldLimit(TField* field) {
    if (!IsDesigning()) ::TakeFieldLimit(this, FFieldLimit, field);
}

void TDBMemo::DataChange() {
    TField* field = FDataLink->GetField();
    TakeFieldLimit(field);
    if (!field) {
        SetText(IsDesigning() ? GetName() : std::string());
        FMemoLoaded = false;
    } else if (field->IsBlob()) {
        // Without automatic display a memo loaded by hand must survive the start of an edit, which
        // shows the field again. The second condition loads it anew in that case; otherwise the
        // label would take its place and the user could not type. A move to another record outside
        // an edit brings the label back.
        if (FAutoDisplay || (FDataLink->GetEditing() && FMemoLoaded)) {
            FMemoLoaded = false;
            LoadMemo();
        } else {
            SetText("(" + field->GetDisplayLabel() + ")");
            FMemoLoaded = false;
        }
    } else if (FieldEditedAsBytes(field)) {
        // A bytes field shows its bytes where they are text of one line,
        // as an edit does; any others show its kind and stay as they are.
        std::string text;
        FMemoLoaded = FieldBytesText(field, text);
        if (FMemoLoaded)
            ShowFieldText(text);
        else
            SetText(field->GetDisplayText());
    } else {
        // Text with a zero byte is shown but does not count as loaded, so it is read only and
        // stays in the record as it is.
        const std::string text = field->GetText();
        ShowFieldText(text);
        FMemoLoaded = !TextHoldsZeroByte(text);
    }
    EditingChange();
}

void TDBMemo::EditingChange() { TCustomEdit::SetReadOnly(!(FDataLink->GetEditing() && FMemoLoaded)); }

// Gives the field's value in the form that the memo shows and UpdateData compares with: raw bytes
// for blobs that are no memo and for fields edited as bytes, the edit text for all others. Were
// the two to differ, an untouched memo would look changed and be written.
std::string TDBMemo::StoredText(const TField* field) {
    const bool bytes = (field->IsBlob() && !IsMemoText(field)) || FieldEditedAsBytes(field);
    return bytes ? field->GetAsString() : field->GetText();
}

// Measures the text as it would be stored, not as the memo holds it. For a field that uses LF,
// "a\r\nb" counts as "a\nb", 3 instead of 4, so a text that fits the field is not refused because
// of the memo's longer breaks.
int64_t TDBMemo::StoredTextLength(const std::string& text) const {
    const TField* field = FDataLink->GetField();
    return TCustomMemo::StoredTextLength(field ? KeepLineBreaks(StoredText(field), text) : text);
}

// The message is shown here and not thrown, so the refused input ends without an error going
// through the caller. Without a field there is no name to put in it, and nothing is shown.
void TDBMemo::TextRefused() {
    const TField* field = FDataLink->GetField();
    if (!field) return;
    Application->ShowException(EDatabaseError(Format(SFieldTextTooLong, field->GetDisplayName(), GetMaxLength())));
}

void TDBMemo::UpdateData() {
    TField* field = FDataLink->GetField();
    if (!field) return;
    // The memo gives its lines out ending in CR LF: the text goes back with
    // the line breaks the field's text has, and one the user left as it was
    // is not written at all.
    const std::string stored = StoredText(field);
    const std::string text = KeepLineBreaks(stored, GetText());
    if (text == stored) return;
    if (field->IsBlob() && !IsMemoText(field))
        field->SetAsString(text);
    else
        field->SetText(text);
}

// A memo that is not loaded shows a label or a substitute in place of the value. A change of that
// text says nothing about the record, so the link is not told.
void TDBMemo::Change() {
    if (FMemoLoaded) FDataLink->Modified();
    TCustomMemo::Change();
}

void TDBMemo::KeyDown(uint16_t& key, TShiftState shift) {
    TCustomMemo::KeyDown(key, shift);
    if (FMemoLoaded && (key == VK_DELETE || (key == VK_INSERT && shift.Contains(TShiftStateFlag::ssShift))))
        FDataLink->Edit();
}

void TDBMemo::KeyPress(char16_t& key) {
    TCustomMemo::KeyPress(key);
    if (key == 27) {
        FDataLink->Reset();
        key = 0;
        return;
    }
    // While the memo is not loaded, Enter loads it and is swallowed, as it would otherwise also go
    // into the text as a new line. Other keys pass on without starting an edit of the record.
    if (!FMemoLoaded) {
        if (key == u'\r') {
            LoadMemo();
            key = 0;
        }
        return;
    }
    // Enter is added to the text characters because it inserts a line here. Where the record
    // cannot be edited the key is dropped with a beep.
    if (IsTextChar(key) || key == u'\r') {
        if (!FDataLink->Edit()) {
            key = 0;
            Beep();
        }
    }
}

void TDBMemo::DblClick() {
    if (!FMemoLoaded) LoadMemo();
    TCustomMemo::DblClick();
}

void TDBMemo::CMExit(TMessage& m) {
    if (!LeaveWritingRecord(this, FDataLink, FExiting, [] {})) return;
    TCustomMemo::CMExit(m);
}

void TDBMemo::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomMemo::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBText

TDBText::TDBText(TComponent* owner) : TCustomLabel(owner), FDataLink(NewFieldLink(this)) {
    // The label keeps its size whatever the length of each record's text.
    FAutoSize = false;
    // Data is shown character by character: with accelerators on, the "&" in "A&B" would vanish
    // and underline the B.
    SetShowAccelChar(false);
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
}

TDBText::~TDBText() {
    FDataLink->OnDataChange = nullptr;
    delete FDataLink;
}

void TDBText::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

void TDBText::Notification(TComponent* component, TOperation operation) {
    TCustomLabel::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

// A label is not edited, so the display text is used in every state. Without a field it is empty,
// or holds the control's name at design time.
void TDBText::DataChange() {
    TField* field = FDataLink->GetField();
    SetCaption(field ? field->GetDisplayText() : (IsDesigning() ? GetName() : std::string()));
}

void TDBText::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomLabel::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBCheckBox

TDBCheckBox::TDBCheckBox(TComponent* owner)
    : TCheckBox(owner), FDataLink(NewFieldLink(this)), FValueChecked(STextTrue), FValueUnchecked(STextFalse) {
    SetState(TCheckBoxState::cbUnchecked);
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
}

TDBCheckBox::~TDBCheckBox() {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    delete FDataLink;
}

void TDBCheckBox::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

void TDBCheckBox::Notification(TComponent* component, TOperation operation) {
    TCheckBox::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

void TDBCheckBox::SetValueChecked(const std::string& value) {
    // The record is read again, as its value may match the new list where it did not match the old
    // one.
    FValueChecked = value;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const std::string& value) {
    FValueUnchecked = value;
    DataChange();
}

// A null value is tested first and shows as grayed. A Boolean field is asked directly; any other
// has its text looked up in the lists, the checked one first, so a text in both counts as checked.
// With "Yes;Y" as the checked list, "y" gives checked, and a text in neither list gives grayed.
TCheckBoxState TDBCheckBox::GetFieldState() const {
    TField* field = FDataLink->GetField();
    if (!field) return TCheckBoxState::cbUnchecked;
    if (field->IsNull()) return TCheckBoxState::cbGrayed;
    if (field->GetDataType() == ftBoolean)
        return field->GetAsBoolean() ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
    const std::string text = field->GetText();
    if (ValueMatch(FValueChecked, text)) return TCheckBoxState::cbChecked;
    if (ValueMatch(FValueUnchecked, text)) return TCheckBoxState::cbUnchecked;
    return TCheckBoxState::cbGrayed;
}

void TDBCheckBox::DataChange() {
    // Showing the field's value is no click of the user's.
    FClicksDisabled = true;
    try {
        SetState(GetFieldState());
    } catch (...) {
        FClicksDisabled = false;
        throw;
    }
    FClicksDisabled = false;
}

// The reverse of GetFieldState: grayed writes null, and a field that is no Boolean gets the first
// text of the matching list. With "Yes;Y" a record that held "Y" is stored as "Yes" after the box
// has been cleared and checked again.
void TDBCheckBox::UpdateData() {
    TField* field = FDataLink->GetField();
    if (!field) return;
    if (GetState() == TCheckBoxState::cbGrayed) {
        field->Clear();
    } else if (field->GetDataType() == ftBoolean) {
        field->SetAsBoolean(GetChecked());
    } else {
        const std::string& list = GetChecked() ? FValueChecked : FValueUnchecked;
        field->SetText(SplitValues(list).front());
    }
}

// The edit of the record comes first, as starting it may show the field again and set the state
// anew; the toggle then starts from what the record holds. If the record cannot be edited, the box
// stays as it is.
void TDBCheckBox::Toggle() {
    if (!FDataLink->Edit()) return;
    TCheckBox::Toggle();
    FDataLink->Modified();
}

void TDBCheckBox::KeyPress(char16_t& key) {
    TCheckBox::KeyPress(key);
    if (key == u' ') {
        // Space toggles the box, so it is dropped when the record refuses the edit.
        if (!FDataLink->Edit()) key = 0;
    } else if (key == 27) {
        FDataLink->Reset();
        key = 0;
    }
}

void TDBCheckBox::CMExit(TMessage& m) {
    if (!LeaveWritingRecord(this, FDataLink, FExiting, [] {})) return;
    TCheckBox::CMExit(m);
}

void TDBCheckBox::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCheckBox::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(TComponent* owner)
    : TCustomRadioGroup(owner), FDataLink(NewFieldLink(this)), FValues(new TStringList) {
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
    FValues->OnChange = [this](TObject*) { DataChange(); };
    GetItems();
}

TDBRadioGroup::~TDBRadioGroup() {
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FValues->OnChange = nullptr;
    delete FDataLink;
    delete FValues;
}

void TDBRadioGroup::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

void TDBRadioGroup::Notification(TComponent* component, TOperation operation) {
    TCustomRadioGroup::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

// A button stands for its line in Values, or for its caption where that line is missing or empty.
// With the items "Small" and "Large" and the single value "S", button 0 gives "S" and button 1
// gives "Large". The index must not be negative, as only the upper end is tested.
std::string TDBRadioGroup::GetButtonValue(int index) const {
    if (index < FValues->GetCount() && !FValues->Get(index).empty()) return FValues->Get(index);
    if (index < GetItems()->GetCount()) return GetItems()->Get(index);
    return {};
}

// FValue keeps the given value even when no button stands for it; the group then shows no choice,
// and UpdateData would still write that same value. The comparison is exact, letter case included,
// and the first matching button wins.
void TDBRadioGroup::SetValue(const std::string& value) {
    FValue = value;
    int index = -1;
    for (int i = 0; i < GetItems()->GetCount(); ++i) {
        if (GetButtonValue(i) == value) {
            index = i;
            break;
        }
    }
    // Selecting the item may lead to Click, which must not take it for a choice by the user and
    // start editing the record.
    FInSetValue = true;
    try {
        SetItemIndex(index);
    } catch (...) {
        FInSetValue = false;
        throw;
    }
    FInSetValue = false;
    Change();
}

void TDBRadioGroup::Change() {
    if (OnChange) OnChange(this);
}

void TDBRadioGroup::DataChange() {
    TField* field = FDataLink ? FDataLink->GetField() : nullptr;
    SetValue(field ? field->GetText() : std::string());
}

void TDBRadioGroup::UpdateData() {
    // The value is written, not the position of the button, so a value without a button goes back
    // unchanged.
    if (TField* field = FDataLink->GetField()) field->SetText(FValue);
}

void TDBRadioGroup::CanModify(bool& allowed) { allowed = FDataLink->Edit(); }

// Turns the user's choice into a change of the record. Suppose the field holds "A" and the user
// picks "B" at index 1. The index is noted, starting the edit shows "A" again at index 0, the
// selection is put back to 1, and FValue becomes "B" before the link is told. FInClick keeps these
// inner selections from being handled as further clicks.
void TDBRadioGroup::Click() {
    if (FInSetValue || FInClick) return;
    FInClick = true;
    try {
        // A choice the record cannot take goes back to the field's value;
        // starting the edit shows the field's value again, so the choice is
        // put back after it.
        const int index = GetItemIndex();
        bool allowed = true;
        CanModify(allowed);
        if (!allowed) {
            FInClick = false;
            DataChange();
            return;
        }
        // The index moved if starting the edit showed the field's old value. It is set back so
        // that the button shown agrees with the value taken below.
        if (GetItemIndex() != index) {
            FInSetValue = true;
            SetItemIndex(index);
            FInSetValue = false;
        }
        if (index >= 0 && index < GetItems()->GetCount()) {
            FValue = GetButtonValue(index);
            Change();
        }
        TCustomRadioGroup::Click();
        FDataLink->Modified();
    } catch (...) {
        FInClick = false;
        throw;
    }
    FInClick = false;
}

void TDBRadioGroup::CMExit(TMessage& m) {
    if (!LeaveWritingRecord(this, FDataLink, FExiting, [] {})) return;
    TCustomRadioGroup::CMExit(m);
}

void TDBRadioGroup::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomRadioGroup::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBImage

TDBImage::TDBImage(TComponent* owner) : TCustomControl(owner), FDataLink(NewFieldLink(this)), FPicture(new TPicture) {
    ControlStyle.Include(TControlStyleFlag::csReplicatable);
    FWidth = 105;
    FHeight = 105;
    FColor = clWindow;
    FParentColor = false;
    FTabStop = true;
    FPicture->OnChange = [this](TObject*) { PictureChanged(); };
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
    FDataLink->OnUpdateData = [this](TObject*) { UpdateData(); };
    FrameChanged();
}

TDBImage::~TDBImage() {
    FPicture->OnChange = nullptr;
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    delete FDataLink;
    delete FPicture;
}

void TDBImage::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

void TDBImage::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

void TDBImage::SetStretch(bool value) {
    if (value == FStretch) return;
    FStretch = value;
    Invalidate();
}

void TDBImage::SetCenter(bool value) {
    if (value == FCenter) return;
    FCenter = value;
    Invalidate();
}

// Switching it on loads the picture of the current record at once; switching it off leaves a
// loaded picture in place until the next DataChange.
void TDBImage::SetAutoDisplay(bool value) {
    if (value == FAutoDisplay) return;
    FAutoDisplay = value;
    if (value) LoadPicture();
}

void TDBImage::SetBorderStyle(TBorderStyle value) {
    if (value == FBorderStyle) return;
    FBorderStyle = value;
    FrameChanged();
}

void TDBImage::FrameStyles(DWORD&, DWORD& exStyle) const {
    if (FBorderStyle == TBorderStyle::bsSingle) exStyle |= WS_EX_CLIENTEDGE;
}

// Chooses the reader by the first two bytes: 0xFF 0xD8 starts a JPEG, "BM" a bitmap. Anything
// else, and data shorter than two bytes, leaves no graphic. A picture already loaded is not read
// again until DataChange clears the flag.
void TDBImage::LoadPicture() {
    TField* field = FDataLink->GetField();
    if (FPictureLoaded || !field || !field->IsBlob()) return;
    std::unique_ptr<TGraphic> graphic;
    try {
        TDataSet* dataSet = field->GetDataSet();
        std::unique_ptr<TStream> stream = dataSet->CreateBlobStream(field, bmRead);
        uint8_t head[2] = {0, 0};
        const int64_t size = stream->GetSize();
        if (size >= 2) {
            stream->ReadBuffer(head, 2);
            // The two bytes just read belong to the picture, so the reader has to start from the
            // beginning again.
            stream->SetPosition(0);
            if (head[0] == 0xFF && head[1] == 0xD8) {
                auto jpeg = std::make_unique<TJPEGImage>();
                // Set before the data is read, so that the limit already holds while the picture
                // is being loaded.
                jpeg->MaxPixels = kDBImageMaxPixels;
                graphic = std::move(jpeg);
            } else if (head[0] == 'B' && head[1] == 'M') {
                auto bitmap = std::make_unique<TBitmap>();
                bitmap->MaxPixels = kDBImageMaxPixels;
                graphic = std::move(bitmap);
            }
            if (graphic) graphic->LoadFromStream(stream.get());
        }
    } catch (const EInvalidGraphic&) {
        // Data that is no picture shows as none.
        graphic.reset();
    } catch (const EStreamError&) {
        graphic.reset();
    } catch (const std::bad_alloc&) {
        graphic.reset();
    }
    // Keeps PictureChanged from taking the loaded picture for one given by the program, which
    // would start editing the record just by showing it.
    FSettingPicture = true;
    FPicture->SetGraphic(graphic.get());
    FSettingPicture = false;
    // Also set when there was no readable picture, so the same data is not tried again and Paint
    // leaves the area blank instead of showing the label. An error not caught above leaves before
    // this line, and the picture still counts as not loaded.
    FPictureLoaded = true;
    Invalidate();
}

// The old picture is removed first, so the previous record's image does not stand beside the new
// record. Without automatic display the image then shows the field's label until a double click
// loads the picture.
void TDBImage::DataChange() {
    FSettingPicture = true;
    FPicture->SetGraphic(nullptr);
    FSettingPicture = false;
    FPictureLoaded = false;
    if (FAutoDisplay) LoadPicture();
    Invalidate();
}

void TDBImage::PictureChanged() {
    if (FSettingPicture) return;
    // A picture given by the program goes into the record.
    if (FDataLink->Edit()) {
        FPictureLoaded = true;
        FDataLink->Modified();
    }
    Invalidate();
}

void TDBImage::UpdateData() {
    TField* field = FDataLink->GetField();
    if (!field) return;
    TGraphic* graphic = FPicture->GetGraphic();
    // No picture is stored as null, not as an empty value.
    if (!graphic || graphic->GetEmpty()) {
        field->Clear();
        return;
    }
    TMemoryStream stream;
    graphic->SaveToStream(&stream);
    const auto& bytes = stream.Bytes();
    // The string is built from the whole range of bytes, so zero bytes inside the picture do not
    // end it early.
    field->SetAsString(std::string(bytes.begin(), bytes.end()));
}

// A stretched picture fills the whole area, whatever its proportions. Centred, it keeps its size:
// 40 wide in an area of 100 it starts at 30, and 140 wide it starts at -20, so that it is cut
// evenly on both sides. Otherwise it sits at the top left.
TRect TDBImage::DestRect() const {
    const TRect area = GetClientRect();
    TGraphic* graphic = FPicture->GetGraphic();
    if (!graphic || graphic->GetEmpty() || FStretch) return area;
    const int w = graphic->GetWidth();
    const int h = graphic->GetHeight();
    if (FCenter) {
        const int x = area.Left + (area.Width() - w) / 2;
        const int y = area.Top + (area.Height() - h) / 2;
        return Bounds(x, y, w, h);
    }
    return Bounds(area.Left, area.Top, w, h);
}

void TDBImage::Paint() {
    TCanvas* canvas = GetCanvas();
    const TRect client = GetClientRect();
    canvas->GetBrush()->SetColor(FColor);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->FillRect(client);
    TGraphic* graphic = FPicture->GetGraphic();
    if (graphic && !graphic->GetEmpty()) {
        canvas->StretchDraw(DestRect(), graphic);
    } else if (TField* field = FDataLink->GetField(); field && !FPictureLoaded) {
        // A picture not loaded yet shows the field's label.
        const std::string text = "(" + field->GetDisplayLabel() + ")";
        canvas->SetFont(GetFont());
        canvas->TextOut(client.Left + (client.Width() - canvas->TextWidth(text)) / 2,
                        client.Top + (client.Height() - canvas->TextHeight(text)) / 2, text);
    }
}

void TDBImage::DblClick() {
    LoadPicture();
    TCustomControl::DblClick();
}

void TDBImage::CMExit(TMessage& m) {
    if (!LeaveWritingRecord(this, FDataLink, FExiting, [] {})) return;
    TCustomControl::CMExit(m);
}

void TDBImage::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBLookupComboBox

class TDBLookupComboBox::TListLink : public TDataLink {
public:
    explicit TListLink(TDBLookupComboBox* combo) : FCombo(combo) {}

protected:
    void ActiveChanged() override { FCombo->ListChanged(); }
    void DataSetChanged() override { FCombo->ListChanged(); }
    void LayoutChanged() override { FCombo->ListChanged(); }
    void RecordChanged(TField* field) override {
        // Rebuilds the list when the notice names a field. Any field counts, not just the key and
        // list fields.
        if (field) FCombo->ListChanged();
    }
    // The list holds all records of the data set, so a change of the current one alters nothing in
    // it. Rebuilding on each move would read the whole data set every time.
    void DataSetScrolled(int) override {}

private:
    TDBLookupComboBox* FCombo;
};

TDBLookupComboBox::TDBLookupComboBox(TComponent* owner)
    : TCustomComboBox(owner), FDataLink(NewFieldLink(this)), FListLink(new TListLink(this)) {
    SetStyle(TComboBoxStyle::csDropDownList);
    FKeyValue = Variant::Null();
    FDataLink->OnDataChange = [this](TObject*) { DataChange(); };
}

TDBLookupComboBox::~TDBLookupComboBox() {
    FDataLink->OnDataChange = nullptr;
    delete FListLink;
    delete FDataLink;
}

void TDBLookupComboBox::SetDataSource(TDataSource* value) { AttachSource(this, FDataLink, value); }

TDataSource* TDBLookupComboBox::GetListSource() const { return FListLink->GetDataSource(); }

void TDBLookupComboBox::SetListSource(TDataSource* value) { AttachSource(this, FListLink, value); }

void TDBLookupComboBox::Notification(TComponent* component, TOperation operation) {
    TCustomComboBox::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
    ForgetSource(FListLink, component, operation);
}

void TDBLookupComboBox::SetKeyField(const std::string& value) {
    if (value == FKeyField) return;
    FKeyField = value;
    ListChanged();
}

void TDBLookupComboBox::SetListField(const std::string& value) {
    if (value == FListField) return;
    FListField = value;
    ListChanged();
}

// Fills the list from the whole data set. Items and FKeys are cleared and filled together, so the
// same index means the same record in both; Select and ShowKey depend on that. If the source is
// closed or a field is not found, both stay empty.
void TDBLookupComboBox::ListChanged() {
    // Reading the list moves through the data set, and the link may report this back here. The
    // flag stays set until the controls are enabled again, so that such a notice does not start
    // another load.
    if (FLoadingList) return;
    FLoadingList = true;
    GetItems()->BeginUpdate();
    try {
        GetItems()->Clear();
        FKeys.clear();
        TDataSet* dataSet = FListLink->GetActive() ? FListLink->GetDataSet() : nullptr;
        TField* keyField = dataSet && !FKeyField.empty() ? dataSet->FindField(FKeyField) : nullptr;
        // Without a list field the key itself is shown.
        TField* listField = dataSet ? dataSet->FindField(FListField.empty() ? FKeyField : FListField) : nullptr;
        if (keyField && listField) {
            dataSet->DisableControls();
            // The scan below runs through all the records, so the current one is remembered and
            // returned to at the end. Controls on the same data set are held still meanwhile.
            const TBookmark bookmark = dataSet->GetBookmark();
            try {
                for (dataSet->First(); !dataSet->GetEof(); dataSet->Next()) {
                    GetItems()->Add(FieldListText(listField));
                    FKeys.push_back(keyField->GetAsVariant());
                }
                dataSet->GotoBookmark(bookmark);
            } catch (...) {
                dataSet->EnableControls();
                throw;
            }
            dataSet->EnableControls();
        }
    } catch (...) {
        GetItems()->EndUpdate();
        FLoadingList = false;
        throw;
    }
    GetItems()->EndUpdate();
    FLoadingList = false;
    // The new list starts without a selection, so the current key is looked up again. This waits
    // until the loading is over, when FKeys is complete.
    ShowKey();
}

// Selects the first record whose key equals FKeyValue. A null or empty value selects nothing, and
// null keys in the list are passed over. FKeyValue itself is left alone, so a key missing now is
// found once the list contains it.
void TDBLookupComboBox::ShowKey() {
    int index = -1;
    if (!FKeyValue.IsNull() && !FKeyValue.IsEmpty()) {
        for (size_t i = 0; i < FKeys.size(); ++i) {
            if (FKeys[i].IsNull()) continue;
            // By value, every digit: texts of wide numbers (or of doubles
            // to 15 digits) show neighbours alike.
            if (FKeys[i] == FKeyValue) {
                index = static_cast<int>(i);
                break;
            }
        }
    }
    SetItemIndex(index);
}

void TDBLookupComboBox::SetKeyValue(const Variant& value) {
    FKeyValue = value;
    ShowKey();
}

std::string TDBLookupComboBox::GetDisplayText() const {
    const int index = const_cast<TDBLookupComboBox*>(this)->GetItemIndex();
    return index >= 0 && index < GetItems()->GetCount() ? GetItems()->Get(index) : std::string();
}

void TDBLookupComboBox::DataChange() {
    TField* field = FDataLink->GetField();
    SetKeyValue(field ? field->GetAsVariant() : Variant::Null());
}

// Writes the choice to the field at once, without waiting for the record to be updated on exit as
// the edit does. The index is read before Edit, since starting the edit may show the old value and
// move the selection; the key is then taken from FKeys by that noted index.
void TDBLookupComboBox::Select() {
    const int index = GetItemIndex();
    TField* field = FDataLink->GetField();
    if (index >= 0 && index < static_cast<int>(FKeys.size()) && field && FDataLink->Edit()) {
        field->SetAsVariant(FKeys[static_cast<size_t>(index)]);
        FKeyValue = FKeys[static_cast<size_t>(index)];
    } else {
        // The record cannot take the choice: show what it holds.
        DataChange();
        return;
    }
    TCustomComboBox::Select();
}

void TDBLookupComboBox::KeyPress(char16_t& key) {
    TCustomComboBox::KeyPress(key);
    if (key == 27) {
        FDataLink->Reset();
        key = 0;
    }
}

void TDBLookupComboBox::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TCustomComboBox::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TDBNavigator

class TDBNavigator::TNavDataLink : public TDataLink {
public:
    explicit TNavDataLink(TDBNavigator* navigator) : FNavigator(navigator) {}

protected:
    void ActiveChanged() override {
        // Closed to be opened again at once: the buttons keep their state
        // until the open (or the end of the reopening) sets it.
        if (!GetActive())
            if (TDataSet* dataSet = GetDataSet(); dataSet && dataSet->Reopening()) {
                FClosedUnshown = true;
                return;
            }
        FClosedUnshown = false;
        FNavigator->ActiveChanged();
    }
    void ReopenEnded() override {
        // If the data set opened again, ActiveChanged has already run and cleared the flag, and
        // nothing is left to do. If it stayed closed, the update put off earlier is made now and
        // the buttons are disabled.
        if (FClosedUnshown) ActiveChanged();
    }
    void DataSetChanged() override { FNavigator->DataChanged(); }
    void EditingChanged() override { FNavigator->EditingChanged(); }

private:
    TDBNavigator* FNavigator;
    bool FClosedUnshown = false;
};

TNavButton::TNavButton(TDBNavigator* navigator, TNavigateBtn index)
    : TGraphicControl(navigator), FNavigator(navigator), FIndex(index) {
    // With the mouse captured, moves and the release still reach the button after the pointer has
    // left it, which MouseMove and MouseUp count on.
    ControlStyle = {TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                    TControlStyleFlag::csDoubleClicks};
    FWidth = 25;
    FHeight = 25;
}

void TNavButton::Click() {
    TGraphicControl::Click();
    if (FNavigator) FNavigator->BtnClick(FIndex);
}

// FPressed says that a press began on this button and lasts until the release; FDown says that it
// is drawn sunk. MouseMove changes only FDown, so dragging off the button raises it and dragging
// back sinks it again. A disabled button takes no press.
void TNavButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (button == TMouseButton::mbLeft && FEnabled) {
        FPressed = true;
        FDown = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TNavButton::MouseMove(TShiftState shift, int x, int y) {
    if (FPressed) {
        const bool inside = PtInRect(GetClientRect(), {x, y});
        if (inside != FDown) {
            FDown = inside;
            Invalidate();
        }
    }
    TGraphicControl::MouseMove(shift, x, y);
}

void TNavButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (FPressed) {
        FPressed = false;
        FDown = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TNavButton::CMEnabledChanged(TMessage& m) {
    // A button may be disabled while held, as when the move it caused reached the last record.
    // Without this it would remain drawn as pressed.
    FPressed = FDown = false;
    TGraphicControl::CMEnabledChanged(m);
}

namespace {

// A navigator button's picture, with all its look is made of: its size, its
// glyph, its state and the colours it is drawn in.
struct TNavPictureKey {
    // Everything PaintFace and PaintGlyph draw from must be a member here; a property left out
    // would bring up a picture made for another state. Colours are held as resolved RGB values, so
    // a change of the system colours leads to new pictures.
    int Width = 0, Height = 0, Index = 0;
    bool Enabled = false, Down = false, Flat = false;
    QRgb Face = 0, Highlight = 0, Shadow = 0, DarkShadow = 0, Black = 0, Gray = 0;
    bool operator==(const TNavPictureKey&) const = default;
};

// Buttons are small and few looks recur (a navigator's buttons, enabled or
// not, up or down): the latest pictures are kept.
constexpr qint64 MaxNavPicturePixels = 1 << 14;

TKeptPictures<TNavPictureKey, 32>& NavPictures() {
    // One store serves the buttons of all navigators, so equal buttons share a picture. It is made
    // at first use.
    static TKeptPictures<TNavPictureKey, 32> pictures;
    return pictures;
}

// Whether drawing an opaque 32-bit picture on painter gives the pixels
// painting it there would: an image of 32-bit pixels under a shift by whole
// pixels, at full opacity, composed over.
bool PictureFits(QPainter* painter) {
    if (!painter || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    QPaintEngine* engine = painter->paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // The cast below relies on this test: the device is a QImage only when its type says so.
    if (!device || engine->type() != QPaintEngine::Raster || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    if ((image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) ||
        image->devicePixelRatio() != 1.0)
        return false;
    const QTransform& t = painter->deviceTransform();
    // A fractional shift is refused, as the copied pixels would no longer fall on whole ones: dx =
    // 10 passes and 10.5 does not.
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

}  // namespace

int TNavButton::KeptPictures() { return NavPictures().Count(); }

// The kept picture of the button as it is now, made when first asked for;
// null where the painter would not show it as painting it does.
const QImage* TNavButton::KeptPicture(QPainter* painter) {
    const TRect client = GetClientRect();
    const int w = client.Width(), h = client.Height();
    // The limit of 1 << 14 is 16384 pixels: 128 by 128 is still kept, while 200 by 100, with
    // 20000, is painted directly. The product is taken in 64 bits so that large sizes do not
    // overflow.
    if (!PictureFits(painter) || client.Left != 0 || client.Top != 0 || w <= 0 || h <= 0 ||
        static_cast<qint64>(w) * h > MaxNavPicturePixels)
        return nullptr;
    const auto rgb = [](TColor colour) { return ToQColor(colour).rgba(); };
    const TNavPictureKey key{w, h, static_cast<int>(FIndex), FEnabled, FDown, FNavigator && FNavigator->GetFlat(),
                             rgb(clBtnFace), rgb(clBtnHighlight), rgb(clBtnShadow), rgb(cl3DDkShadow),
                             rgb(clBlack), rgb(clGray)};
    // The picture stays in the shared store, so the caller draws it at once and does not hold on
    // to the pointer.
    return &NavPictures().Get(key, w, h, [this](TCanvas* offscreen) { PaintFace(offscreen); });
}

void TNavButton::Paint() {
    TCanvas* canvas = GetCanvas();
    QPainter* painter = canvas->GetHandle();
    if (const QImage* picture = KeptPicture(painter)) {
        // The canvas has the button's corner as its origin, hence 0, 0. PaintInPlace draws on the
        // parent's surface and uses FLeft and FTop instead.
        painter->drawImage(QPoint(0, 0), *picture);
        return;
    }
    PaintFace(canvas);
}

// The picture, opaque and as big as the button, put at the button's place.
bool TNavButton::PaintInPlace(HDC dc) {
    // A derived class may paint differently, and this shortcut would pass over its Paint. For
    // those, and where no kept picture fits, false tells the caller that nothing was drawn.
    if (typeid(*this) != typeid(TNavButton)) return false;
    const QImage* picture = KeptPicture(dc);
    if (!picture) return false;
    dc->drawImage(QPoint(FLeft, FTop), *picture);
    return true;
}

void TNavButton::PaintFace(TCanvas* canvas) {
    TRect r = GetClientRect();
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    canvas->GetBrush()->SetColor(clBtnFace);
    canvas->FillRect(r);
    const bool flat = FNavigator && FNavigator->GetFlat();
    // A pressed button gets the sunken frame even when flat; a raised one has a frame only when
    // not flat. The glyph moves by one pixel with the press.
    if (FDown)
        Frame3D(canvas, r, clBtnShadow, clBtnHighlight, 1);
    else if (!flat)
        Frame3D(canvas, r, clBtnHighlight, cl3DDkShadow, 1);
    if (FDown) OffsetRect(r, 1, 1);
    PaintGlyph(canvas, r);
}

// The shapes are laid out around the centre of the area. On a button of 25 by 25 the centre is 12,
// 12, and nbFirst draws its bar from x 8 to 10 and its arrow through 15,8 and 11,12 and 15,16. The
// bar ends at cy + 5 because FillRect leaves out the lower edge, which makes it as tall as the
// arrow.
void TNavButton::PaintGlyph(TCanvas* canvas, const TRect& area) {
    const TColor color = FEnabled ? clBlack : clGray;
    canvas->GetPen()->SetColor(color);
    canvas->GetBrush()->SetColor(color);
    canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
    const int cx = (area.Left + area.Right) / 2;
    const int cy = (area.Top + area.Bottom) / 2;
    auto left = [&](int x) { canvas->Polygon({{x + 3, cy - 4}, {x - 1, cy}, {x + 3, cy + 4}}); };
    auto right = [&](int x) { canvas->Polygon({{x - 3, cy - 4}, {x + 1, cy}, {x - 3, cy + 4}}); };
    auto bar = [&](int x) { canvas->FillRect(Rect(x, cy - 4, x + 2, cy + 5)); };
    switch (FIndex) {
        case nbFirst:
            bar(cx - 4);
            left(cx);
            break;
        case nbPrior: left(cx - 1); break;
        case nbNext: right(cx + 1); break;
        case nbLast:
            right(cx);
            bar(cx + 3);
            break;
        case nbInsert:
            canvas->FillRect(Rect(cx - 4, cy - 1, cx + 5, cy + 1));
            canvas->FillRect(Rect(cx - 1, cy - 4, cx + 1, cy + 5));
            break;
        case nbDelete: canvas->FillRect(Rect(cx - 4, cy - 1, cx + 5, cy + 1)); break;
        case nbEdit:
            canvas->Polygon({{cx - 4, cy + 4}, {cx - 3, cy + 1}, {cx + 2, cy - 4}, {cx + 4, cy - 2},
                             {cx - 1, cy + 3}});
            break;
        case nbPost:
            canvas->GetPen()->SetWidth(2);
            canvas->MoveTo(cx - 4, cy);
            canvas->LineTo(cx - 1, cy + 3);
            canvas->LineTo(cx + 4, cy - 3);
            canvas->GetPen()->SetWidth(1);
            break;
        case nbCancel:
            canvas->GetPen()->SetWidth(2);
            canvas->MoveTo(cx - 3, cy - 3);
            canvas->LineTo(cx + 4, cy + 4);
            canvas->MoveTo(cx + 3, cy - 3);
            canvas->LineTo(cx - 4, cy + 4);
            canvas->GetPen()->SetWidth(1);
            break;
        case nbRefresh:
            canvas->GetBrush()->SetStyle(TBrushStyle::bsClear);
            canvas->GetPen()->SetWidth(2);
            canvas->Ellipse(cx - 4, cy - 4, cx + 4, cy + 4);
            // Back to 1 before the arrow head, whose outline would otherwise be thick, and so that
            // the next drawing on this canvas starts with a thin pen.
            canvas->GetPen()->SetWidth(1);
            canvas->GetBrush()->SetStyle(TBrushStyle::bsSolid);
            canvas->Polygon({{cx + 1, cy - 6}, {cx + 5, cy - 4}, {cx + 1, cy - 1}});
            break;
    }
}

TDBNavigator::TDBNavigator(TComponent* owner)
    : TCustomPanel(owner), FDataLink(new TNavDataLink(this)), FHints(new TStringList) {
    ControlStyle.Exclude(TControlStyleFlag::csAcceptsControls);
    ControlStyle.Exclude(TControlStyleFlag::csSetCaption);
    SetBevelOuter(TBevelCut::bvNone);
    FWidth = 241;
    FHeight = 25;
    // The buttons must exist before ArrangeButtons and ActiveChanged run below, as both go through
    // FButtons. The position in the array is the button's TNavigateBtn value.
    for (int i = 0; i < NavigateButtonCount; ++i) {
        auto* button = new TNavButton(this, static_cast<TNavigateBtn>(i));
        button->SetParent(this);
        button->SetHint(kNavigatorHints[i]);
        FButtons[i] = button;
        FVisibleButtons.Include(static_cast<TNavigateBtn>(i));
    }
    FHints->OnChange = [this](TObject*) { HintsChanged(); };
    ArrangeButtons();
    ActiveChanged();
}

TDBNavigator::~TDBNavigator() {
    Destroying();
    FHints->OnChange = nullptr;
    delete FDataLink;
    // Set to null because ActiveChanged, DataChanged and EditingChanged test for it and return
    // when called this late.
    FDataLink = nullptr;
    delete FHints;
}

TDataSource* TDBNavigator::GetDataSource() const { return FDataLink->GetDataSource(); }

void TDBNavigator::SetDataSource(TDataSource* value) {
    AttachSource(this, FDataLink, value);
    // With no source, or a closed one, the buttons are disabled here, without waiting for a notice
    // from the link.
    if (!FDataLink->GetActive()) ActiveChanged();
}

void TDBNavigator::Notification(TComponent* component, TOperation operation) {
    TCustomPanel::Notification(component, operation);
    ForgetSource(FDataLink, component, operation);
}

void TDBNavigator::SetVisibleButtons(TButtonSet value) {
    FVisibleButtons = value;
    for (int i = 0; i < NavigateButtonCount; ++i)
        FButtons[i]->SetVisible(value.Contains(static_cast<TNavigateBtn>(i)));
    ArrangeButtons();
    Invalidate();
}

void TDBNavigator::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    for (TNavButton* button : FButtons) button->Invalidate();
}

// A line that is missing or empty falls back to the built-in hint, so a list of two lines changes
// the first two buttons and leaves the others with their defaults.
void TDBNavigator::HintsChanged() {
    for (int i = 0; i < NavigateButtonCount; ++i) {
        const std::string hint = i < FHints->GetCount() ? FHints->Get(i) : std::string();
        FButtons[i]->SetHint(hint.empty() ? kNavigatorHints[i] : hint);
    }
}

// Divides the width among the visible buttons and gives the pixels left over to the first ones,
// one each. At 241 pixels and ten buttons each gets 24 and the first 25, which adds up to 241 with
// no gap at the right. With no visible button it returns before dividing by zero.
void TDBNavigator::ArrangeButtons() {
    int count = 0;
    for (int i = 0; i < NavigateButtonCount; ++i)
        if (FVisibleButtons.Contains(static_cast<TNavigateBtn>(i))) ++count;
    if (count == 0) return;
    const int width = FWidth / count;
    int extra = FWidth % count;
    int x = 0;
    for (int i = 0; i < NavigateButtonCount; ++i) {
        if (!FVisibleButtons.Contains(static_cast<TNavigateBtn>(i))) continue;
        int w = width;
        if (extra > 0) {
            ++w;
            --extra;
        }
        FButtons[i]->SetBounds(x, 0, w, FHeight);
        x += w;
    }
}

// BeforeAction runs before the data set is fetched and touched, so a handler can stop the action
// by raising an error. OnClick comes last, and it comes even when the source is inactive or the
// user declined to delete.
void TDBNavigator::BtnClick(TNavigateBtn index) {
    TDataSource* source = GetDataSource();
    if (source && source->GetState() != dsInactive) {
        if (!IsDesigning() && BeforeAction) BeforeAction(this, index);
        TDataSet* dataSet = source->GetDataSet();
        switch (index) {
            case nbPrior: dataSet->Prior(); break;
            case nbNext: dataSet->Next(); break;
            case nbFirst: dataSet->First(); break;
            case nbLast: dataSet->Last(); break;
            case nbInsert: dataSet->Insert(); break;
            case nbEdit: dataSet->Edit(); break;
            case nbCancel: dataSet->Cancel(); break;
            case nbPost: dataSet->Post(); break;
            case nbRefresh: dataSet->Refresh(); break;
            case nbDelete:
                if (!ConfirmDelete ||
                    MessageDlg(SDeleteRecordQuestion, TMsgDlgType::mtConfirmation,
                               TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrCancel)
                    dataSet->Delete();
                break;
        }
    }
    if (!IsDesigning() && OnClick) OnClick(this, index);
}

// Brings all ten buttons up to date. DataChanged sets the four moves and nbDelete, EditingChanged
// the other five, so both are needed after the data set opens. With the navigator disabled or the
// source closed, all are switched off directly.
void TDBNavigator::ActiveChanged() {
    if (!FDataLink) return;
    if (!GetEnabled() || !FDataLink->GetActive()) {
        for (TNavButton* button : FButtons) button->SetEnabled(false);
        return;
    }
    DataChanged();
    EditingChanged();
}

void TDBNavigator::DataChanged() {
    if (!FDataLink) return;
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    const bool active = GetEnabled() && dataSet;
    const bool up = active && !dataSet->GetBof();
    const bool down = active && !dataSet->GetEof();
    FButtons[nbFirst]->SetEnabled(up);
    FButtons[nbPrior]->SetEnabled(up);
    FButtons[nbNext]->SetEnabled(down);
    FButtons[nbLast]->SetEnabled(down);
    // At the beginning and the end at once means that the data set is empty, which leaves nothing
    // to delete. One of the two alone is the first or last record.
    FButtons[nbDelete]->SetEnabled(active && dataSet->CanModify() && !(dataSet->GetBof() && dataSet->GetEof()));
}

// Post and Cancel are available just while the record is being edited, Edit and Refresh just while
// it is not. Insert depends only on whether the data set can change.
void TDBNavigator::EditingChanged() {
    if (!FDataLink) return;
    TDataSet* dataSet = FDataLink->GetActive() ? FDataLink->GetDataSet() : nullptr;
    const bool canModify = GetEnabled() && dataSet && dataSet->CanModify();
    const bool editing = FDataLink->GetEditing();
    FButtons[nbInsert]->SetEnabled(canModify);
    FButtons[nbEdit]->SetEnabled(canModify && !editing);
    FButtons[nbPost]->SetEnabled(canModify && editing);
    FButtons[nbCancel]->SetEnabled(canModify && editing);
    FButtons[nbRefresh]->SetEnabled(GetEnabled() && dataSet && !editing);
}

void TDBNavigator::CMEnabledChanged(TMessage& m) {
    TCustomPanel::CMEnabledChanged(m);
    ActiveChanged();
}

void TDBNavigator::Dispatch(TMessage& m) {
    TCustomPanel::Dispatch(m);
    // Handled after the inherited call, so that the buttons are laid out with the new size.
    if (m.Msg == WM_SIZE) ArrangeButtons();
}
