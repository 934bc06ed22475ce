// The member definitions of TGdColSelectCore, included by the two twin
// units only.
#pragma once

#include "controls/grids/GdColSelectCore.h"
#include "gui/DBGrids.h"
#include "rtl/SysUtils.h"

template <class TGrid>
bool& TGdColSelectCore<TGrid>::Activated() {
    static bool activated = false;
    return activated;
}

template <class TGrid>
int& TGdColSelectCore<TGrid>::CheckWidth() {
    static int width = 13;
    return width;
}

template <class TGrid>
TGdColSelectCore<TGrid>::TGdColSelectCore(TComponent* owner) : TForm(owner) {
    SetBounds(0, 0, 208, 279);
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetBorderIcons(TBorderIcons{TBorderIcon::biSystemMenu});
    SetColor(clBtnFace);
    GetFont()->SetName("Tahoma");
    GetFont()->SetHeight(-11);
    SetPosition(TPosition::poScreenCenter);
    KeyPreview = true;
    OnKeyPress = [this](TObject*, char16_t& key) { KeyPressed(key); };

    ColList = new TCheckListBox(this);
    ColList->SetName("ColList");
    ColList->SetParent(this);
    ColList->SetAlign(TAlign::alClient);
    ColList->SetColor(clBtnFace);
    ColList->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
    ColList->SetItemHeight(17);
    ColList->Tag = -1;
    ColList->OnDrawItem = [this](TWinControl*, int index, const TRect& rect, TOwnerDrawState state) {
        DrawItem(index, rect, state);
    };
    // Items are reordered by dragging them within the list.
    ColList->DragMode = TDragMode::dmAutomatic;
    ColList->OnDragOver = [this](TObject*, TObject* source, int x, int y, TDragState state, bool& accept) {
        accept = source == ColList;
        if (!accept) return;
        // The dragged item is the one the press selected: the pointer may
        // be over the next item by the time it has moved far enough for a
        // drag to begin.
        if (state == TDragState::dsDragEnter) ColList->Tag = ColList->GetItemIndex();
        else if (state == TDragState::dsDragLeave) DropItemAt(x, y);
    };
    // The platform ends a drop with the drop itself rather than a leave.
    ColList->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
        if (source == ColList) DropItemAt(x, y);
    };

    GdStatusBar1 = new TGdStatusBar(this);
    GdStatusBar1->SetParent(this);
    GdStatusBar1->SetAlign(TAlign::alBottom);
    GdStatusBar1->SetHeight(27);
    auto button = [this](TPanel*& panel, TXcSpeedButton*& speed, int left, const char* caption, TModalResult result) {
        panel = new TPanel(this);
        panel->SetParent(GdStatusBar1);
        panel->SetBounds(left, 3, 75, 23);
        speed = new TXcSpeedButton(this);
        speed->SetParent(panel);
        speed->SetAlign(TAlign::alClient);
        speed->SetFlat(true);
        speed->SetCaption(caption);
        speed->OnClick = [this, result](TObject*) { SetModalResult(result); };
    };
    button(Panel1, Okbtn, 1, "&Ok", mrOk);
    button(Panel2, Cancelbtn, 80, "&Cancel", mrCancel);
    // One check-box image of the system's strip of four.
    CheckWidth() = 13;
    SetCaption("Customize");
}

template <class TGrid>
TGdColSelectCore<TGrid>::~TGdColSelectCore() {
    ColList->Clear();
}

template <class TGrid>
TField* TGdColSelectCore<TGrid>::ItemField(int index) const {
    return static_cast<TField*>(ColList->GetItems()->GetObject(index));
}

template <class TGrid>
void TGdColSelectCore<TGrid>::DoShow() {
    TForm::DoShow();
    Activated() = true;
    TDataSet* dataSet = DataSource ? DataSource->GetDataSet() : nullptr;
    if (!Grid || !dataSet) return;
    auto add = [this](TField* field, bool visible) {
        if (UpperCase(field->GetDisplayLabel()) == "<NO DISPLAY>") return;
        const int index = ColList->GetItems()->AddObject(field->GetDisplayLabel(), field);
        ColList->SetChecked(index, visible);
    };
    TDBGridColumns* columns = Grid->GetColumns();
    if (columns->GetState() == csCustomized) {
        // Columns of the grid's own: their fields in column order, ticked
        // while the column shows.
        for (int i = 0; i < columns->GetCount(); ++i) {
            TColumn* column = columns->GetItem(i);
            TField* field = column->GetField();
            if (field && field->GetDataSet() == dataSet && ColList->GetItems()->IndexOfObject(field) < 0)
                add(field, column->GetVisible() && field->GetVisible());
        }
    } else {
        for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
            TField* field = dataSet->GetFields()->GetField(i);
            add(field, field->GetVisible());
        }
    }
    if (ColList->GetItems()->GetCount() > 0) ColList->SetItemIndex(0);
}

template <class TGrid>
void TGdColSelectCore<TGrid>::DropItemAt(int x, int y) {
    const int remembered = static_cast<int>(ColList->Tag);
    ColList->Tag = -1;
    const int target = ColList->ItemAtPos({x, y}, true);
    if (remembered >= 0 && remembered < ColList->GetItems()->GetCount() && target >= 0) {
        ColList->MoveItem(remembered, target);
        ColList->SetItemIndex(target);
    }
}

template <class TGrid>
void TGdColSelectCore<TGrid>::DrawItem(int index, const TRect& rect, TOwnerDrawState state) {
    // A raised item: its text on the list's brush, a light line along the
    // top and shadow lines along the bottom and the right; the check cell
    // to its left raised the same way.
    TCanvas* canvas = ColList->GetCanvas();
    canvas->FillRect(rect);
    if (index >= 0 && index < ColList->GetItems()->GetCount())
        canvas->TextRect(rect, rect.Left + 4, rect.Top + 1, ColList->GetItems()->Get(index));
    TPen* pen = canvas->GetPen();
    pen->SetColor(clWindow);
    canvas->MoveTo(rect.Left, rect.Top);
    canvas->LineTo(rect.Right, rect.Top);
    pen->SetColor(clBtnShadow);
    canvas->MoveTo(rect.Left, rect.Bottom - 1);
    canvas->LineTo(rect.Right, rect.Bottom - 1);
    canvas->MoveTo(rect.Right - 1, rect.Top);
    canvas->LineTo(rect.Right - 1, rect.Bottom);
    const int cellLeft = rect.Left - (CheckWidth() + 2);
    pen->SetColor(clWindow);
    canvas->MoveTo(cellLeft, rect.Bottom - 1);
    canvas->LineTo(cellLeft, rect.Top);
    canvas->LineTo(rect.Left, rect.Top);
    pen->SetColor(clBtnShadow);
    canvas->MoveTo(cellLeft, rect.Bottom - 1);
    canvas->LineTo(rect.Left, rect.Bottom - 1);
    if (state.Contains(odSelected)) canvas->FrameRect(rect);
}

template <class TGrid>
void TGdColSelectCore<TGrid>::KeyPressed(char16_t& key) {
    if (key != 27) return;
    SetModalResult(mrCancel);
    Activated() = false;
}

template <class TGrid>
void TGdColSelectCore<TGrid>::DoClose(TCloseAction& action) {
    if (GetModalResult() == mrOk && Activated()) {
        const int count = ColList->GetItems()->GetCount();
        bool anyTicked = false;
        for (int i = 0; i < count; ++i) anyTicked = anyTicked || ColList->GetChecked(i);
        if (anyTicked) {
            // A grid of persistent columns shows a column by the column's
            // own Visible: those of the item's field follow its mark.
            TDBGridColumns* columns = Grid ? Grid->GetColumns() : nullptr;
            const bool customized = columns && columns->GetState() == csCustomized;
            if (customized) columns->BeginUpdate();
            for (int i = 0; i < count; ++i) {
                TField* field = ItemField(i);
                const bool checked = ColList->GetChecked(i);
                field->SetVisible(checked);
                if (!customized) continue;
                for (int c = 0; c < columns->GetCount(); ++c)
                    if (columns->GetItem(c)->GetField() == field) columns->GetItem(c)->SetVisible(checked);
            }
            if (customized) columns->EndUpdate();
        } else {
            MessageDlg("You Cannot Hide All The Columns.", TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        }
    }
    TForm::DoClose(action);
}
