// A list box whose items carry a check mark each. Owner-drawn, it keeps a
// check cell at the left of every item of the fixed height and lets the
// program draw the rest (OnDrawItem on its canvas); a click in the check
// cell, or Space, turns the mark.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gui/StdCtrls.h"

class TCheckListBox : public TCustomListBox {
public:
    explicit TCheckListBox(TComponent* owner);
    ~TCheckListBox() override;

    bool GetChecked(int index) const;
    void SetChecked(int index, bool value);
    // Moves an item with its object and its check mark.
    void MoveItem(int fromIndex, int toIndex);

    void SetStyle(TListBoxStyle value) override;
    // Width of the check cell left of each owner-drawn item: the check
    // box image and a pixel either side.
    static constexpr int CheckImageWidth = 13;
    static int GetCheckWidth() { return CheckImageWidth + 2; }
    // The item's rectangle in client coordinates, the check cell left out
    // when owner-drawn (empty when the item is not laid out).
    TRect ItemRect(int index);

    // Draws one item (the delegate of the list calls it while painting).
    void PaintItem(HDC painter, int index, const TRect& cell, bool selected, bool focused) override;

protected:
    void InitWidget() override;
    void Dispatch(TMessage& message) override;

private:
    void ShowCheck(int index);
    void ToggleCheck(int index);
    std::vector<bool> FChecked;
    bool FShowing = false;
};
