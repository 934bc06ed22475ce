// The member definitions of TGdColSelectCore, included by the two twin
// units only.
#pragma once

#include "controls/grids/GdColSelectCore.h"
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
    ColList->Tag = -1;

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
    for (int i = 0; i < dataSet->GetFieldCount(); ++i) {
        TField* field = dataSet->GetFields()->GetField(i);
        if (UpperCase(field->GetDisplayLabel()) == "<NO DISPLAY>") continue;
        const int index = ColList->GetItems()->AddObject(field->GetDisplayLabel(), field);
        ColList->SetChecked(index, field->GetVisible());
    }
    if (ColList->GetItems()->GetCount() > 0) ColList->SetItemIndex(0);
}

template <class TGrid>
void TGdColSelectCore<TGrid>::DragItem(int fromIndex, int toIndex) {
    // Entering the list remembers the item under the pointer; leaving it
    // (the drop) moves that item where the pointer is.
    ColList->Tag = fromIndex;
    const int remembered = static_cast<int>(ColList->Tag);
    ColList->Tag = -1;
    if (remembered >= 0 && toIndex >= 0 && toIndex < ColList->GetItems()->GetCount())
        ColList->MoveItem(remembered, toIndex);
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
            for (int i = 0; i < count; ++i) ItemField(i)->SetVisible(ColList->GetChecked(i));
        } else {
            MessageDlg("You Cannot Hide All The Columns.", TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        }
    }
    TForm::DoClose(action);
}
