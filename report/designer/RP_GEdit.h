// The picture editor of picture objects, and the about box.
#pragma once

#include "gui/Dialogs.h"
#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"

class TrpGEditorForm : public TForm {
public:
    explicit TrpGEditorForm(TComponent* owner);
    TImage* Image1;
    TCheckBox* CB1;
    TButton *Button3, *Button4, *Button5, *Button1, *Button2;
    TOpenDialog* OpenDlg;
    // "&Memo" asks for the memo editor of the selected object.
    TNotifyEvent OnMemo;
};

class TrpAboutForm : public TForm {
public:
    explicit TrpAboutForm(TComponent* owner);
    TButton* Button1;
};
