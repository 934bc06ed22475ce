// Dockable tool bars: docks along a window's edges, tool bars that move in
// rows inside a dock or float in a small window of their own, and the
// routines that keep their positions (and those of windows) in the registry.
#pragma once

#include <cstdint>
#include <string>

#include "gui/ExtCtrls.h"
#include "gui/Forms.h"

enum class TrpOrientation : uint8_t { toAny, toVertOnly, toHorzOnly };

// The registry key (current user) below which positions are kept.
extern std::string rpRegistryRoot;

class TrpToolBar;

class TrpDock : public TPanel {
public:
    explicit TrpDock(TComponent* owner);
    int32_t RowSize = 26;
    bool IsHorizontal() const { return GetAlign() == TAlign::alTop || GetAlign() == TAlign::alBottom; }
    // Re-packs the rows: empty rows close, the thickness follows the bars.
    void AdjustBounds();

protected:
    void Paint() override;
    void Loaded() override;
};

// The grip at the start of a tool bar.
class TrpDragBox : public TGraphicControl {
public:
    explicit TrpDragBox(TComponent* owner);

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
};

class TrpFloatWindow : public TForm {
public:
    TrpFloatWindow(TComponent* owner, TrpToolBar* toolBar);
    ~TrpFloatWindow() override;
    TrpToolBar* ToolBar;
    bool GetDragging() const { return FDragging; }
    // Captures the mouse and starts moving the window with it.
    void StartDrag();
    void ReleaseToolBar() { ToolBar = nullptr; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
    void BeginDrag();
    bool FDragging = false;
    TRect FDragRect{};
};

class TrpToolBar : public TPanel {
public:
    static constexpr int MaxControls = 101;

    explicit TrpToolBar(TComponent* owner);
    ~TrpToolBar() override;

    TrpOrientation Orientation = TrpOrientation::toAny;
    bool CanFloat = true;

    TrpDragBox* GetDragBox() const { return FDragBox; }
    TrpFloatWindow* GetFloatWindow() const { return FFloatWindow; }
    bool GetFloating() const { return FFloating; }
    bool GetDragging() const { return FDragging; }
    // 1 in a top or bottom dock, 3 in a left or right one, else the
    // parent's alignment.
    int GetDockAlign() const;
    bool GetIsVisible() const;
    void SetIsVisible(bool value);

    void AddToDock(TrpDock* dock, int x, int y);
    void DockTo(TrpDock* dock);
    // Docks into the window's dock at a point of its client area.
    bool DockAtPoint(TWinControl* window, const TPoint& p);
    void ArrangeControls();
    void AdjustBounds();
    void FloatAt(int x, int y);
    void FloatAtCursor();
    bool MoveInDock(int x, int y);
    // Drag steps, in screen coordinates of the cursor.
    void DragStart(const TPoint& cursor);
    void DragMove(const TPoint& cursor);
    void DragEnd();
    void BarResized();
    // The float window is going away.
    void ForgetFloatWindow() { FFloatWindow = nullptr; }

protected:
    void Paint() override;
    void Loaded() override;
    void InsertControl(TControl* control) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Resize() override;

private:
    TrpDock* ParentDock() const;
    TrpDragBox* FDragBox = nullptr;
    TrpFloatWindow* FFloatWindow = nullptr;
    bool FFloating = false;
    bool FDragging = false;
    TPoint FDragStart{};
};

// Shows a frame of four nested focus rectangles on the screen; drawing the
// same frame again erases it.
void rpDrawScreenFocusFrame(const TRect& rect);
// True while a frame drawn with rpDrawScreenFocusFrame is on the screen.
bool rpScreenFocusFrameShown();

void rpSaveToolbarPosition(TrpToolBar* toolBar);
// Raises EInvalidOperation when "DockName" names a component of the owner
// that is not a dock; the bar then stays hidden at the saved position.
void rpRestoreToolbarPosition(TrpToolBar* toolBar);
void rpSaveFormPosition(TCustomForm* form);
void rpRestoreFormPosition(TCustomForm* form);
