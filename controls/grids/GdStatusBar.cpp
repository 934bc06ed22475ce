/*
 * Sets up a status bar that accepts child controls and paints opaquely.
 */
#include "controls/grids/GdStatusBar.h"

TGdStatusBar::TGdStatusBar(TComponent* owner) : TStatusBar(owner) {
    ControlStyle.Include(TControlStyleFlag::csAcceptsControls);
    ControlStyle.Include(TControlStyleFlag::csOpaque);
}
