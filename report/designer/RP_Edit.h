// The text editor of an object's memo and script.
#pragma once

#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "report/designer/RP_Insp.h"

class TrpEditorForm : public TPropEditor {
public:
    explicit TrpEditorForm(TComponent* owner);
    TPanel* MemoPanel;
    TLabel* Label1;
    TMemo* M1;
    TPanel* Panel5;
    TCheckBox *CB1, *CB2, *CB3;
    TPanel* ScriptPanel;
    TLabel* Label2;
    TMemo* M2;
    TPanel* Panel2;
    TButton *Button3, *Button4, *Button5, *Button1, *Button2;

    // Cancel at once without an object; else edits View modally and, after
    // OK, stores the typed lines (one undo step).
    TModalResult ShowEditor() override;
    // Puts "[name]" at the caret of the memo that last had the focus.
    void InsertName(const std::string& name);
    void InsertVariable();
    void InsertField();
    void EditFormat();

private:
    void Arrange();
    TMemo* FCurrent = nullptr;
};
