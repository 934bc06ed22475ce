// The text editor of an object's memo and script.
#pragma once

#include <string>
#include <vector>

#include "gui/ExtCtrls.h"
#include "gui/StdCtrls.h"
#include "report/designer/RP_Insp.h"

class TrpEditorForm;

// The bar between the memo and the script: dragging it moves the border.
class TrpEditSplitter : public TCustomControl {
public:
    TrpEditSplitter(TComponent* owner, TrpEditorForm* form) : TCustomControl(owner), FForm(form) {}

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TrpEditorForm* FForm;
    bool FDragging = false;
    int FLastY = 0;   // in the form's client coordinates
};

class TrpEditorForm : public TPropEditor {
public:
    explicit TrpEditorForm(TComponent* owner);
    TPanel* MemoPanel;
    TLabel* Label1;
    TMemo* M1;
    TPanel* Panel5;
    TCheckBox *CB1, *CB2, *CB3;
    TPanel* ScriptPanel;
    TrpEditSplitter* Splitter;
    // The script panel grows by delta pixels (shrinks when negative),
    // within what the window leaves for the memo.
    void MoveSplitter(int delta);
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

    void Arrange();

protected:
    // Never narrower than the buttons nor lower than 200 pixels.
    void Dispatch(TMessage& message) override;

private:
    // What of the typed lines a report file cannot hold ("" when nothing):
    // OK is refused with it, the dialog left open.
    std::string StoredTextFault();
    TMemo* FCurrent = nullptr;
    // The lines as the editors showed them when opened.
    std::vector<std::string> FShownMemo, FShownScript;
};
