/*
 * Draws system frame controls and tests whether the mouse cursor lies within a control, answering
 * false for null.
 */
#include "ScThemes.h"

#include "win/Windows.h"

void DrawButtonFrame(TControl*, HDC DC, TRect& Rect, UINT State, UINT Type) {
    DrawFrameControl(DC, Rect, Type, State);
}

bool IsCursorOverControl(TControl* Control) {
    if (!Control) return false;
    TPoint p;
    GetCursorPos(p);
    p = Control->ScreenToClient(p);
    return PtInRect(Control->GetClientRect(), p);
}
