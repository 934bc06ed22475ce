/*
 * Ties a radio button to one field through a data link, in both directions. A data change in the
 * link recomputes the check by comparing the field's text with FValue. A click first asks the link
 * for edit mode in CNCommand, and Click then writes FValue to the field; CMExit passes the edit on
 * to the record when the focus leaves.
 */
#include "controls/extended/vgDBCtrl.h"

TDBRadioButton::TDBRadioButton(TComponent* owner) : TRadioButton(owner) {
    FDataLink = new TFieldDataLink;
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](TObject*) { HandleDataChange(); };
}

TDBRadioButton::~TDBRadioButton() {
    // Cleared first, so that detaching the source cannot call back into a button being destroyed.
    FDataLink->OnDataChange = nullptr;
    FDataLink->SetDataSource(nullptr);
    delete FDataLink;
    FDataLink = nullptr;
}

void TDBRadioButton::SetDataSource(TDataSource* value) {
    FDataLink->SetDataSource(value);
    if (value) value->FreeNotification(this);
}

void TDBRadioButton::Notification(TComponent* component, TOperation operation) {
    TRadioButton::Notification(component, operation);
    if (operation == TOperation::opRemove && FDataLink && component == GetDataSource()) SetDataSource(nullptr);
}

void TDBRadioButton::SetValue(const std::string& value) {
    if (value == FValue) return;
    FValue = value;
    HandleDataChange();
}

void TDBRadioButton::SetReadOnly(bool value) {
    // This test also ends the recursion: each sibling passes the value on in turn, and a button
    // that already has it returns at once.
    if (value == GetReadOnly()) return;
    FDataLink->SetReadOnly(value);
    if (!GetParent()) return;
    for (int i = 0; i < GetParent()->GetControlCount(); ++i)
        if (auto* sibling = dynamic_cast<TDBRadioButton*>(GetParent()->GetControl(i)); sibling && sibling != this)
            sibling->SetReadOnly(value);
}

void TDBRadioButton::HandleDataChange() {
    TField* field = FDataLink->GetField();
    SetChecked(field && field->GetText() == FValue);
}

void TDBRadioButton::Click() {
    TRadioButton::Click();
    if (FDataLink->GetEditing() && FDataLink->GetField()) FDataLink->GetField()->SetText(FValue);
}

void TDBRadioButton::CNCommand(TMessage& m) {
    if (m.WParamHi() == BN_CLICKED) {
        // Edit mode has to be settled before the inherited handling, since Click writes only while
        // the link is editing.
        FDataLink->Edit();
        if (!FDataLink->GetEditing()) {
            // The dataset cannot change: the button shows what it showed.
            Perform(BM_SETCHECK, GetChecked() ? BST_CHECKED : BST_UNCHECKED);
            return;
        }
    }
    TRadioButton::CNCommand(m);
}

void TDBRadioButton::CMExit(TMessage& m) {
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        if (CanFocus()) SetFocus();
        throw;
    }
    TRadioButton::CMExit(m);
}

void TDBRadioButton::Dispatch(TMessage& m) {
    if (m.Msg == CM_GETDATALINK) {
        m.Result = reinterpret_cast<LRESULT>(FDataLink);
        return;
    }
    TRadioButton::Dispatch(m);
}
