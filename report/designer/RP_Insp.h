// The object inspector: a small tool window listing named rows of text, each
// held in a buffer of its owner, one optional editor form per row and a
// change event; the designer decides what the rows mean.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"
#include "gui/StdCtrls.h"
#include "report/RP_Class.h"
#include "report/RP_Ctrls.h"

// The editor form of a row: edits View, answers the modal result.
class TPropEditor : public TForm {
public:
    using TForm::TForm;
    TrpView* View = nullptr;
    virtual TModalResult ShowEditor() { return ShowModal(); }
};

constexpr std::size_t rpPropLength = 100;

struct TProp {
    std::string* Addr;   // the row's value, owned by the inspector's user
    int Style = 0;       // 0 typed, 1 edited in Editor
    TPropEditor* Editor = nullptr;
    bool RowEnabled = true;
};

class TrpInspForm;

class TrpInspBox : public TCustomControl {
public:
    TrpInspBox(TComponent* owner, TrpInspForm* form) : TCustomControl(owner), FForm(form) {}

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    TrpInspForm* FForm;
};

class TrpInspForm : public TForm {
public:
    explicit TrpInspForm(TComponent* owner);
    TPanel* Panel1;
    TrpInspBox* PaintBox1;
    TrpSpeedButton* SpeedButton1;
    TEdit* Edit1;
    std::vector<std::pair<std::string, TProp>> Items;
    int ItemIndex = -1;
    // Row index and the committed text, which the handler may change.
    std::function<void(int index, std::string& text)> OnModify;
    int RowHeight = 16;
    TrpView* CurObject = nullptr;
    bool Empty = true;

    void AddProperty(const std::string& name, std::string* buffer, TPropEditor* editor, int style);
    void SetItemIndex(int index);
    void ItemsChanged();
    void SetItemEnabled(int index, bool enabled);
    // Commits text to the current row.
    void SetValue(std::string text);
    void ClearProperties() { Items.clear(); }
    void OpenEditor();
    int ValueX() const;
    // The size the window was made with, which unfolding gives back.
    int FullHeight = 0;
    int FullWidth = 0;
    // A double click on the caption: folds the window to a bare caption half
    // as wide, or unfolds it.
    void ToggleFold();
    bool GetFolded() const { return !Panel1->GetVisible(); }

protected:
    void Dispatch(TMessage& message) override;
    void Resize() override;
    void Deactivate() override;
};
