/*
 * Shows an object's properties as rows of name and value, and edits the chosen row through one
 * text box laid over its value. AddProperty registers a row with a pointer to the caller's string;
 * ItemsChanged then starts again at the first row. SetItemIndex places the edit and the "..."
 * button, SetValue writes typed text to that string and reports it through OnModify, and
 * OpenEditor does the reporting for rows with their own dialog. The paint box draws the rows from
 * the same list and the same measures.
 */
#include "report/designer/RP_Insp.h"

#include <algorithm>

#include "win/Windows.h"

TrpInspForm::TrpInspForm(TComponent* owner) : TForm(owner)
{
    SetName("rpInspForm");
    SetCaption("Object inspector");
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    FormStyle = TFormStyle::fsStayOnTop;
    // Wide enough for the caption and the seven rows with their values.
    SetClientWidth(220);
    SetClientHeight(7 * RowHeight + 8);
    Panel1 = new TPanel(this);
    Panel1->SetParent(this);
    Panel1->SetBevelOuter(TBevelCut::bvNone);
    Panel1->SetAlign(TAlign::alClient);
    PaintBox1 = new TrpInspBox(this, this);
    PaintBox1->SetParent(Panel1);
    PaintBox1->SetAlign(TAlign::alClient);
    Edit1 = new TEdit(this);
    Edit1->SetName("Edit1");
    Edit1->SetParent(PaintBox1);
    Edit1->Hide();
    Edit1->OnKeyDown = [this](TObject*, uint16_t& key, TShiftState) {
        if (key == VK_UP || key == VK_DOWN) {
            // The step can leave the list at either end, and is then ignored while the key is
            // still consumed.
            const int next = ItemIndex + (key == VK_UP ? -1 : 1);
            if (next >= 0 && next < static_cast<int>(Items.size())) SetItemIndex(next);
            key = 0;
        } else if (key == VK_RETURN) {
            if (ItemIndex >= 0 && Items[ItemIndex].second.Style == 1)
                OpenEditor();
            else if (Edit1->GetModified())
                SetValue(Edit1->GetText());
            Edit1->SelectAll();
            key = 0;
        }
    };
    Edit1->OnDblClick = [this](TObject*) {
        if (ItemIndex >= 0 && Items[ItemIndex].second.Style == 1) OpenEditor();
    };
    SpeedButton1 = new TrpSpeedButton(this);
    SpeedButton1->SetParent(PaintBox1);
    SpeedButton1->SetCaption("...");
    SpeedButton1->Hide();
    SpeedButton1->OnClick = [this](TObject*) { OpenEditor(); };
    // Taken after the client size is set, since ToggleFold compares with and returns to these
    // outer measures.
    FullHeight = GetHeight();
    FullWidth = GetWidth();
}

void TrpInspForm::ToggleFold()
{
    // Any height other than the recorded one counts as folded, so a window resized by hand returns
    // to its full size first.
    if (GetHeight() == FullHeight) {
        Panel1->Hide();
        SetBounds(GetLeft(), GetTop(), FullWidth / 2, 0);
    } else {
        SetBounds(GetLeft(), GetTop(), FullWidth, FullHeight);
        Panel1->Show();
    }
}

void TrpInspForm::Dispatch(TMessage& message)
{
    if (message.Msg == WM_NCLBUTTONDBLCLK) {
        ToggleFold();
        // Returning here keeps the system's own answer to a double click on the caption,
        // maximizing, from running as well.
        message.Result = 0;
        return;
    }
    TForm::Dispatch(message);
}

// Both the painting and the placing of the edit use this, which keeps the edit exactly over the
// value column.
int TrpInspForm::ValueX() const
{
    return PaintBox1->GetWidth() / 2;
}

// The buffer is kept as a pointer and is read and written later, so it must outlive the row.
void TrpInspForm::AddProperty(const std::string& name, std::string* buffer, TPropEditor* editor, int style)
{
    Items.push_back({name, TProp{buffer, style, editor, true}});
}

void TrpInspForm::SetItemIndex(int index)
{
    if (Items.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(Items.size()) - 1);
    // A disabled row is refused and the old choice stays.
    if (!Items[index].second.RowEnabled) return;
    Edit1->SetVisible(!Empty);
    if (index != ItemIndex) {
        // Typed text must be stored before ItemIndex moves, because SetValue writes to the row
        // that ItemIndex names.
        if (ItemIndex >= 0 && Edit1->GetModified() && Items[ItemIndex].second.Style == 0) SetValue(Edit1->GetText());
        ItemIndex = index;
    }
    const TProp& p = Items[index].second;
    const int w = PaintBox1->GetWidth(), w1 = ValueX();
    const bool button = p.Style == 1 && !Empty;
    SpeedButton1->SetVisible(button);
    SpeedButton1->SetBounds(w - 16, index * RowHeight + 3, 14, RowHeight - 2);
    Edit1->SetReadOnly(p.Style == 1);
    Edit1->SetText(p.Style == 1 ? "(" + Items[index].first + ")" : *p.Addr);
    // With a box 220 wide the value column starts at 110 and the edit at 112. With a button its
    // width is 220 - 110 - 4 - 15 = 91, so it ends just before the button at 204.
    Edit1->SetBounds(w1 + 2, index * RowHeight + 3, std::max(10, w - w1 - 4 - (button ? 15 : 0)), RowHeight - 2);
    Edit1->SelectAll();
    Edit1->SetModified(false);
    PaintBox1->Invalidate();
}

void TrpInspForm::ItemsChanged()
{
    // With no row chosen and the modified mark cleared, text typed for the previous contents
    // cannot be stored into the new ones.
    ItemIndex = -1;
    Edit1->SetModified(false);
    SetItemIndex(0);
}

void TrpInspForm::SetItemEnabled(int index, bool enabled)
{
    if (index < 0 || index >= static_cast<int>(Items.size())) return;
    Items[index].second.RowEnabled = enabled;
    PaintBox1->Invalidate();
}

void TrpInspForm::SetValue(std::string text)
{
    if (Empty || ItemIndex < 0) return;
    // If the byte at the limit continues a character, the cut moves back to that character's first
    // byte and drops it whole.
    if (text.size() > rpPropLength) {
        // Cut between characters: a name must stay whole UTF-8.
        std::size_t end = rpPropLength;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    *Items[ItemIndex].second.Addr = text;
    if (OnModify) OnModify(ItemIndex, text);
    Edit1->SetText(text);
    Edit1->SelectAll();
    Edit1->SetModified(false);
}

void TrpInspForm::OpenEditor()
{
    if (ItemIndex < 0 || Empty) return;
    TPropEditor* editor = Items[ItemIndex].second.Editor;
    if (!editor) return;
    // The editor is told its object before it is shown, as one editor may serve several objects in
    // turn.
    editor->View = CurObject;
    if (editor->ShowEditor() == mrOk && OnModify) {
        // The dialog changes the object itself, so the handler gets the row with an empty text.
        std::string none;
        OnModify(ItemIndex, none);
    }
}

void TrpInspForm::Resize()
{
    TForm::Resize();
    // Choosing the same row again fits the edit and the button to the new width; it also reloads
    // the text from the buffer.
    if (ItemIndex >= 0) SetItemIndex(ItemIndex);
}

void TrpInspForm::Deactivate()
{
    TForm::Deactivate();
    // Leaving the window stores a pending text just as moving to another row does.
    if (ItemIndex >= 0 && !Empty && Items[ItemIndex].second.Style == 0 && Edit1->GetModified())
        SetValue(Edit1->GetText());
}

void TrpInspBox::Paint()
{
    TCanvas* c = GetCanvas();
    const TRect r = GetClientRect();
    c->GetBrush()->SetColor(clBtnFace);
    c->FillRect(r);
    if (!FForm->Empty) {
        const int h = FForm->RowHeight, w = r.Width(), w1 = FForm->ValueX();
        c->GetFont()->SetName("MS Sans Serif");
        c->GetFont()->SetSize(8);
        auto line = [c](TColor color, int x0, int y0, int x1, int y1) {
            c->GetPen()->SetColor(color);
            c->MoveTo(x0, y0);
            c->LineTo(x1, y1);
        };
        auto row = [&](int i) {
            const auto& [name, p] = FForm->Items[i];
            const int y = i * h;
            c->GetBrush()->SetStyle(TBrushStyle::bsClear);
            c->GetFont()->SetColor(clBlack);
            c->TextOut(7, y + 3, name);
            if (i == FForm->ItemIndex) {
                // Sunken: its value is shown by the edit.
                line(clBtnShadow, 2, y, w - 2, y);
                line(clBlack, 2, y + 1, w - 2, y + 1);
                line(clBlack, 2, y + 1, 2, y + h);
                line(clBtnHighlight, 2, y + h, w - 2, y + h);
            } else {
                line(clBtnShadow, 2, y + h, w - 2, y + h);
                c->GetFont()->SetColor(clNavy);
                c->TextOut(w1 + 2, y + 3, p.Style == 1 ? "(" + name + ")" : *p.Addr);
            }
            line(clBtnShadow, w1 - 1, y + 1, w1 - 1, y + h);
            line(clBtnHighlight, w1, y + 1, w1, y + h);
            c->GetBrush()->SetStyle(TBrushStyle::bsSolid);
        };
        const int count = static_cast<int>(FForm->Items.size());
        // The chosen row is painted last because its upper line lies on the same pixels as the
        // lower line of the row above.
        for (int i = 0; i < count; ++i)
            if (FForm->Items[i].second.RowEnabled && i != FForm->ItemIndex) row(i);
        if (FForm->ItemIndex >= 0 && FForm->ItemIndex < count && FForm->Items[FForm->ItemIndex].second.RowEnabled)
            row(FForm->ItemIndex);
    }
    TRect edge = r;
    Frame3D(c, edge, clBtnShadow, clBtnHighlight, 1);
}

void TrpInspBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    // A click below the last row gives a larger index, which SetItemIndex limits to the last row.
    FForm->SetItemIndex(y / FForm->RowHeight);
    if (FForm->Edit1->GetVisible()) FForm->Edit1->SetFocus();
}
