/*
 * Builds the preview's find dialog in code and readies its text box on every activation; no
 * searching happens here, the choices simply stay in the controls.
 */
#include "report/RP_Srch.h"

#include "report/RP_Ctrls.h"

TrpPreviewSearchForm::TrpPreviewSearchForm(TComponent* owner) : TForm(owner)
{
    SetName("rpPreviewSearchForm");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(290);
    SetClientHeight(170);
    SetCaption("Find text");
    Label1 = rpNewControl<TLabel>(this, this, "Label1", 8, 10, 100, 16);
    Label1->SetCaption("Text to &find");
    Edit1 = rpNewControl<TEdit>(this, this, "Edit1", 110, 6, 172, 21);
    GroupBox1 = rpNewControl<TGroupBox>(this, this, "GroupBox1", 8, 36, 134, 90);
    GroupBox1->SetCaption("Options");
    // Placed inside GroupBox1, so 8, 22 counts from the group's corner, which is 16, 58 on the
    // form.
    CB1 = rpNewControl<TCheckBox>(this, GroupBox1, "CB1", 8, 22, 120, 17);
    CB1->SetCaption("&Case sensitive");
    GroupBox2 = rpNewControl<TGroupBox>(this, this, "GroupBox2", 148, 36, 134, 90);
    GroupBox2->SetCaption("Origin");
    RB1 = rpNewControl<TRadioButton>(this, GroupBox2, "RB1", 8, 22, 120, 17);
    RB1->SetCaption("&1st page");
    // Radio buttons sharing a parent exclude each other, so checking one here means an origin is
    // chosen from the start.
    RB1->SetChecked(true);
    RB2 = rpNewControl<TRadioButton>(this, GroupBox2, "RB2", 8, 46, 120, 17);
    RB2->SetCaption("Current &page");
    Button1 = rpNewControl<TButton>(this, this, "Button1", 126, 136, 75, 25);
    Button1->SetCaption("OK");
    Button1->SetDefault(true);
    // A non-zero ModalResult ends ShowModal with that value, so neither button needs a click
    // handler.
    Button1->ModalResult = mrOk;
    Button2 = rpNewControl<TButton>(this, this, "Button2", 207, 136, 75, 25);
    Button2->SetCaption("Cancel");
    Button2->Cancel = true;
    Button2->ModalResult = mrCancel;
    OnActivate = [this](TObject* s) { FormActivate(s); };
}

void TrpPreviewSearchForm::FormActivate(TObject*)
{
    if (Edit1->CanFocus()) Edit1->SetFocus();
    // Selects text left from an earlier search, so typing replaces it.
    Edit1->SelectAll();
}
