// Building the designer's dialogs in code: a control with its caption at a
// place, and the OK and Cancel buttons.
#pragma once

#include <string>

#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Ctrls.h"

template <typename T>
T* rpPut(TForm* form, TWinControl* parent, const std::string& caption, int left, int top, int width, int height)
{
    auto* c = new T(form);
    c->SetParent(parent);
    if (!caption.empty()) c->SetCaption(caption);
    c->SetBounds(left, top, width, height);
    return c;
}

// OK at left, Cancel beside it (or below it when stacked), 75 x 25 each;
// Enter answers OK and Escape Cancel.
inline void rpOkCancel(TForm* form, TButton*& ok, TButton*& cancel, int left, int top, bool stacked = false)
{
    ok = rpPut<TButton>(form, form, "OK", left, top, 75, 25);
    ok->ModalResult = mrOk;
    ok->SetDefault(true);
    cancel = rpPut<TButton>(form, form, "Cancel", stacked ? left : left + 81, stacked ? top + 31 : top, 75, 25);
    cancel->ModalResult = mrCancel;
    cancel->Cancel = true;
}
