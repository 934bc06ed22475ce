// Frame drawing and the cursor test of the list, button, edit and status
// controls.
#pragma once

#include "gui/Controls.h"

// Draws the system frame control of Type with State flags into Rect of DC
// (DFCS_ADJUSTRECT moves Rect inside the frame).
void DrawButtonFrame(TControl* Control, HDC DC, TRect& Rect, UINT State, UINT Type);
// The mouse cursor lies inside the control's client area.
bool IsCursorOverControl(TControl* Control);
