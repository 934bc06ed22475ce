// A windowed control whose children may reach past its client area: scroll
// bars show along its right and bottom edges while they do, and scrolling
// moves the children, as a scrolled window moves its child windows.
#pragma once

#include "gui/Controls.h"

class QScrollBar;

class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TComponent* owner);

    // How far the children are scrolled (pixels from the origin).
    TPoint GetScrollPos() const { return FScrollPos; }
    void ScrollTo(int x, int y);
    // Fits the bars to the children's extent; a child moved or sized by
    // the program calls for it (showing and sizing the box do it).
    void UpdateScrollRange();
    QScrollBar* HorzScrollBar() const { return FHorz; }
    QScrollBar* VertScrollBar() const { return FVert; }

protected:
    void InitWidget() override;
    void WMSize(TMessage& message) override;
    void Dispatch(TMessage& message) override;

private:
    QScrollBar* FHorz = nullptr;
    QScrollBar* FVert = nullptr;
    TPoint FScrollPos{0, 0};
    bool FUpdating = false;
};
