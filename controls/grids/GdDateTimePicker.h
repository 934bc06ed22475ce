// TGdDateTimePicker: the date picker with a flat border in a colour of its
// own, so that a grid can place it over a cell in the cell's colours.
#pragma once

#include "gui/ComCtrls.h"

class TGdDateTimePicker : public TDateTimePicker {
public:
    explicit TGdDateTimePicker(TComponent* owner);

    TColor GetBorderColor() const { return FBorderColor; }
    // A new colour recreates the window.
    void SetBorderColor(TColor value);
    // The narrowest width that shows a whole date (or time) of the
    // picker's format in its font, drop-down button included.
    int FittingWidth();

protected:
    void WMPaint(TMessage& message) override;

private:
    TColor FBorderColor = clWhite;
};
