// Hint windows: the small borderless window that shows a control's hint
// near the mouse. The application keeps one for the hints of its controls;
// a control can make its own (a grid's cell hints).
#pragma once

#include <string>

#include "gui/Controls.h"

class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* owner);
    // The rectangle (at 0, 0) the hint needs: the text broken into lines no
    // wider than maxWidth, plus the margins.
    virtual TRect CalcHintRect(int maxWidth, const std::string& hint, void* data);
    // Shows the hint in rect (screen coordinates; moved inside the screen)
    // without taking the focus.
    virtual void ActivateHint(TRect rect, const std::string& hint);
    void ActivateHintData(const TRect& rect, const std::string& hint, void* data) { ActivateHint(rect, hint); }
    // Hides the window.
    void ReleaseHandle();
    // True while the hint shows.
    bool IsHintVisible() const;

protected:
    QWidget* CreateWidget() override;
    void Paint() override;
};
