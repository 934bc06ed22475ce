// Files dropped on a window from the desktop: a window registered for them
// gets WM_DROPFILES with a drop handle (WParam) that lists the files' names
// and the point of the drop; the receiver reads it and lets it go.
#pragma once

#include <string>
#include <vector>

#include "win/WinTypes.h"

struct TDropFiles {
    std::vector<std::string> Files;
    TPoint Point;   // client coordinates of the window dropped on
};
using HDROP = TDropFiles*;

// Registers the window for dropped files (or no more).
void SetAcceptFiles(HWND window, bool accept);
bool AcceptsFiles(HWND window);
// Sends WM_DROPFILES for these files to the window; the handle is released
// afterwards if the receiver kept it.
void DeliverDroppedFiles(HWND window, const std::vector<std::string>& files, const TPoint& point);
// True while the handle names a drop that has not been released.
bool IsDropHandle(HDROP drop);
void ReleaseDrop(HDROP drop);
