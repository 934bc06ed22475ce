// A list box whose items carry a check mark each.
#pragma once

#include <vector>

#include "gui/StdCtrls.h"

class TCheckListBox : public TCustomListBox {
public:
    using TCustomListBox::TCustomListBox;

    bool GetChecked(int index) const;
    void SetChecked(int index, bool value);
    // Moves an item with its object and its check mark.
    void MoveItem(int fromIndex, int toIndex);

protected:
    void InitWidget() override;

private:
    void ShowCheck(int index);
    std::vector<bool> FChecked;
    bool FShowing = false;
};
