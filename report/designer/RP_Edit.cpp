/*
 * Edits an object's memo and script in one modal dialog. ShowEditor copies both texts from View
 * into M1 and M2 and remembers the lines as the editors show them; on OK, OnCloseQuery asks
 * StoredTextFault whether a report file could hold the text, and a text that differs from the
 * remembered lines goes back to View after BeforeChange. Arrange derives the layout from the three
 * check boxes and the panel sizes, so the check boxes, the splitter and a resize all end by
 * calling it. FCurrent remembers which memo takes inserted names.
 */
#include "report/designer/RP_Edit.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "report/RP_Class.h"
#include "report/RP_Fmt.h"
#include "report/RP_Memo.h"
#include "report/RP_Stream.h"
#include "win/Windows.h"

TrpEditorForm::TrpEditorForm(TComponent* owner) : TPropEditor(owner)
{
    SetName("rpEditorForm");
    SetCaption("Text editor");
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(460);
    SetClientHeight(360);
    // The form sees each key before the focused memo does, which the shortcuts in OnKeyDown depend
    // on.
    KeyPreview = true;
    Panel2 = new TPanel(this);
    Panel2->SetParent(this);
    Panel2->SetBevelOuter(TBevelCut::bvNone);
    Panel2->SetAlign(TAlign::alBottom);
    Panel2->SetHeight(34);
    ScriptPanel = new TPanel(this);
    ScriptPanel->SetParent(this);
    ScriptPanel->SetBevelOuter(TBevelCut::bvNone);
    ScriptPanel->SetAlign(TAlign::alBottom);
    ScriptPanel->SetHeight(140);
    Splitter = new TrpEditSplitter(this, this);
    Splitter->SetName("Splitter");
    Splitter->SetParent(this);
    Splitter->SetAlign(TAlign::alBottom);
    Splitter->SetHeight(4);
    MemoPanel = new TPanel(this);
    MemoPanel->SetParent(this);
    MemoPanel->SetBevelOuter(TBevelCut::bvNone);
    MemoPanel->SetAlign(TAlign::alClient);

    Label1 = new TLabel(this);
    Label1->SetParent(MemoPanel);
    Label1->SetCaption("&Memo");
    Label1->SetBounds(4, 4, 60, 14);
    Panel5 = new TPanel(this);
    Panel5->SetParent(MemoPanel);
    Panel5->SetBevelOuter(TBevelCut::bvNone);
    Panel5->SetBounds(80, 0, 376, 20);
    auto check = [this](const char* caption, int left) {
        auto* c = new TCheckBox(this);
        c->SetParent(Panel5);
        c->SetCaption(caption);
        c->SetBounds(left, 2, 100, 17);
        c->OnClick = [this](TObject*) { Arrange(); };
        return c;
    };
    CB1 = check("&Script", 0);
    CB2 = check("&Big font", 110);
    CB3 = check("&Word wrap", 220);
    M1 = new TMemo(this);
    M1->SetName("M1");
    M1->SetParent(MemoPanel);
    M1->SetWordWrap(false);
    // Clicking a button moves the focus out of the memo, so the last one entered is kept here for
    // InsertName.
    M1->OnEnter = [this](TObject*) { FCurrent = M1; };
    Label2 = new TLabel(this);
    Label2->SetParent(ScriptPanel);
    Label2->SetCaption("S&cript");
    Label2->SetBounds(4, 2, 60, 14);
    M2 = new TMemo(this);
    M2->SetName("M2");
    M2->SetParent(ScriptPanel);
    M2->SetWordWrap(false);
    M2->SetScrollBars(TScrollStyle::ssVertical);
    M2->GetFont()->SetName("Courier New");
    M2->OnEnter = [this](TObject*) { FCurrent = M2; };

    auto button = [this](const char* caption, int left, TModalResult result) {
        auto* b = new TButton(this);
        b->SetParent(Panel2);
        b->SetCaption(caption);
        b->SetBounds(left, 5, 75, 25);
        b->ModalResult = result;
        return b;
    };
    Button3 = button("&Variable", 4, mrNone);
    Button4 = button("&DB field", 83, mrNone);
    Button5 = button("&Format", 162, mrNone);
    Button1 = button("OK", 296, mrOk);
    Button2 = button("Cancel", 375, mrCancel);
    Button1->SetDefault(true);
    Button2->Cancel = true;
    Button3->OnClick = [this](TObject*) { InsertVariable(); };
    Button4->OnClick = [this](TObject*) { InsertField(); };
    Button5->OnClick = [this](TObject*) { EditFormat(); };
    // Setting key to 0 marks it as handled, so the memo does not act on it as well.
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) {
        const bool ctrl = shift.Contains(TShiftStateFlag::ssCtrl);
        // Insert must come without modifiers: Ctrl+Insert and Shift+Insert are copy and paste in
        // the memo.
        if (key == VK_INSERT && shift.Empty()) {
            InsertVariable();
            key = 0;
        } else if (key == VK_ESCAPE) {
            SetModalResult(mrCancel);
            key = 0;
        } else if (key == VK_RETURN && ctrl) {
            SetModalResult(mrOk);
            key = 0;
        } else if (key == 'F' && ctrl && Button5->GetVisible()) {
            // ShowEditor shows Button5 for a TrpMemoView alone, so other objects have no format
            // shortcut either.
            EditFormat();
            key = 0;
        }
    };
    OnResize = [this](TObject*) { Arrange(); };
    OnCloseQuery = [this](TObject*, bool& canClose) {
        if (GetModalResult() != mrOk) return;
        const std::string fault = StoredTextFault();
        if (fault.empty()) return;
        canClose = false;
        if (Application) Application->MessageBox(fault, "Error", MB_OK | MB_ICONSTOP);
    };
    Arrange();
}

namespace {

// A report file stores a line's length in a 16-bit word: a longer line,
// once taken, could not be saved.
bool HasLongLine(const std::string& text)
{
    // Either character ends a piece, so "ab\r\ncd" gives lengths 2, 0 and 2; the empty piece
    // between CR and LF cannot exceed the limit. The last piece runs to the end of the text.
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if ((end == std::string::npos ? text.size() : end) - start > rpMaxStoredLine) return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// The first typed line longer than that; a line the text held when the
// editor opened is kept as it was (a prepared page keeps a field's long
// value).
std::string LinesFault(const char* what, const std::vector<std::string>& lines,
                       const std::vector<std::string>& shown)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // A long line is matched by content, not by position, so an old one may move when lines
        // are inserted above it.
        if (line.size() <= rpMaxStoredLine || std::find(shown.begin(), shown.end(), line) != shown.end()) continue;
        return rpStoredTextFault(std::string(what) + " line " + std::to_string(i + 1), line);
    }
    return {};
}

}  // namespace

std::string TrpEditorForm::StoredTextFault()
{
    const std::pair<TMemo*, const char*> editors[] = {{M1, "Memo"}, {M2, "Script"}};
    for (const auto& [memo, what] : editors) {
        // It stores the count of lines in a 16-bit word too; they are
        // counted only for a text that has that many line breaks. A text
        // that held more when the editor opened is kept (a prepared page
        // keeps all of a field's lines).
        const std::string text = memo->GetText();
        const auto& shown = memo == M1 ? FShownMemo : FShownScript;
        // 65536 lines have at least 65535 breaks, so a lower count rules the fault out without
        // asking for the lines. CR and LF both count: 40000 lines separated by CRLF give 79998 and
        // pass this test, and the exact count then lets them through.
        if (shown.size() <= static_cast<std::size_t>(rpMaxMemoLines) &&
            static_cast<std::size_t>(std::count_if(text.begin(), text.end(),
                                                   [](char c) { return c == '\r' || c == '\n'; })) >= rpMaxMemoLines) {
            const int lines = memo->GetLines()->GetCount();
            if (lines > rpMaxMemoLines)
                return std::string(what) + " has too many lines for a report file (" + std::to_string(lines) +
                       " lines, at most 65535)";
        }
        // The lines are split only for a text that has such a line.
        if (!HasLongLine(memo->GetText())) continue;
        const std::string fault =
            LinesFault(what, memo->GetLines()->ToVector(), memo == M1 ? FShownMemo : FShownScript);
        if (!fault.empty()) return fault;
    }
    return {};
}

void TrpEditSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || !FForm->ScriptPanel->GetVisible()) return;
    FDragging = true;
    // y is relative to the bar, which itself moves during the drag; adding Top gives positions
    // that can be compared.
    FLastY = GetTop() + y;
}

void TrpEditSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TCustomControl::MouseMove(shift, x, y);
    if (!FDragging) return;
    const int at = GetTop() + y;
    const int before = FForm->ScriptPanel->GetHeight();
    FForm->MoveSplitter(FLastY - at);
    // FLastY follows the height change that took place, not the mouse. Moving from 300 to 290 asks
    // for 10 pixels more; if the limit allows 4, FLastY becomes 296 and the bar waits until the
    // pointer comes back to it.
    FLastY += before - FForm->ScriptPanel->GetHeight();
}

void TrpEditSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseUp(button, shift, x, y);
    FDragging = false;
}

void TrpEditorForm::MoveSplitter(int delta)
{
    // Both memos keep some room.
    const int room = ScriptPanel->GetHeight() + MemoPanel->GetHeight();
    // With 322 pixels in all, the script may take 40 to 282. The inner max keeps the upper bound
    // from falling below the lower one in a very low window, which std::clamp does not allow.
    const int height = std::clamp(ScriptPanel->GetHeight() + delta, 40, std::max(40, room - 40));
    if (height == ScriptPanel->GetHeight()) return;
    ScriptPanel->SetHeight(height);
    Arrange();
}

void TrpEditorForm::Dispatch(TMessage& message)
{
    TPropEditor::Dispatch(message);
    if (message.Msg == WM_GETMINMAXINFO && message.LParam) {
        auto* info = reinterpret_cast<TMinMaxInfo*>(message.LParam);
        // Done after the inherited handler, so the larger of both minimums holds. With Cancel at
        // 375 and 75 wide, the least width is 462.
        info->ptMinTrackSize.X = std::max<int>(info->ptMinTrackSize.X, Button2->GetLeft() + Button2->GetWidth() + 12);
        info->ptMinTrackSize.Y = std::max<int>(info->ptMinTrackSize.Y, 200);
    }
}

void TrpEditorForm::Arrange()
{
    ScriptPanel->SetVisible(CB1->GetChecked());
    // The bar stays visible without a script; its cursor changes and MouseDown refuses the drag.
    Splitter->SetCursor(CB1->GetChecked() ? crVSplit : crDefault);
    const int size = CB2->GetChecked() ? 12 : 10;
    M1->GetFont()->SetSize(size);
    M2->GetFont()->SetSize(size);
    M1->SetWordWrap(CB3->GetChecked());
    // The max keeps the sizes above zero in a small window; a panel 322 high leaves the memo 298.
    M1->SetBounds(4, 22, std::max(10, MemoPanel->GetWidth() - 8), std::max(10, MemoPanel->GetHeight() - 22 - 2));
    M2->SetBounds(4, 18, std::max(10, ScriptPanel->GetWidth() - 8), std::max(10, ScriptPanel->GetHeight() - 18 - 6));
    Panel5->SetWidth(std::max(10, MemoPanel->GetWidth() - 4 - Panel5->GetLeft()));
}

TModalResult TrpEditorForm::ShowEditor()
{
    if (!View) return mrCancel;
    Arrange();
    M1->GetLines()->Assign(View->Memo);
    M2->GetLines()->Assign(View->Script);
    // The lines as the editors hold them: some stored lines they cannot
    // hold as they are (a zero byte, bytes of no character, a line
    // separator or a lone CR they take for a line break, empty last lines).
    FShownMemo = M1->GetLines()->ToVector();
    FShownScript = M2->GetLines()->ToVector();
    // Names go to the memo until the script is entered, whatever an earlier showing left in
    // FCurrent.
    FCurrent = M1;
    Button5->SetVisible(dynamic_cast<TrpMemoView*>(View) != nullptr);
    const TModalResult result = ShowModal();
    if (result == mrOk) {
        // BeforeChange precedes both assignments, so it runs while the object still has its old
        // texts.
        if (rpDesigner) rpDesigner->BeforeChange();
        // The stored lines are the typed ones, whatever the wrapping showed;
        // a text nobody changed keeps its stored lines.
        M1->SetWordWrap(false);
        if (M1->GetLines()->ToVector() != FShownMemo) View->Memo->Assign(M1->GetLines());
        if (M2->GetLines()->ToVector() != FShownScript) View->Script->Assign(M2->GetLines());
    }
    return result;
}

void TrpEditorForm::InsertName(const std::string& name)
{
    TMemo* memo = FCurrent ? FCurrent : M1;
    // Replaces the selection if there is one. An empty name inserts nothing, but the focus still
    // returns to the memo.
    if (!name.empty()) memo->SetSelText("[" + name + "]");
    if (memo->CanFocus()) memo->SetFocus();
}

void TrpEditorForm::InsertVariable()
{
    std::string name;
    // The picker is a hook: when none is set, or when it returns false, the text stays as it is.
    if (rpPickLists.PickVariable && rpPickLists.PickVariable(name)) InsertName(name);
}

void TrpEditorForm::InsertField()
{
    std::string name;
    if (rpPickLists.PickField && rpPickLists.PickField(name)) InsertName(name);
}

void TrpEditorForm::EditFormat()
{
    if (!View) return;
    std::unique_ptr<TrpFmtForm> form(new TrpFmtForm(nullptr));
    form->Format = View->Format;
    form->Edit1->SetText(View->FormatStr);
    if (form->ShowModal() != mrOk) return;
    // The format has its own BeforeChange call and reaches View here, not with the text editor's
    // OK.
    if (rpDesigner) rpDesigner->BeforeChange();
    View->Format = form->Format;
    View->FormatStr = form->Edit1->GetText();
}
