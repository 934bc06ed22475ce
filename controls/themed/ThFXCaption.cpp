/*
 * Setters, copying and summary text for a caption's rotation angle and origin, built on the base
 * caption's own.
 */
#include "ThFXCaption.h"

void TThFxCaption::SetAngle(TThAngle value) {
    if (value == FAngle) return;
    FAngle = value == 360 ? 0 : value;
    Change();
}

void TThFxCaption::SetOrigin(uint16_t x, uint16_t y) {
    BeginUpdate();
    FPosX = x;
    FPosY = y;
    EndUpdate(false);
}

void TThFxCaption::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThFxCaption*>(source)) {
        CopyFrom(*src);
        FAngle = src->FAngle;
        FPosX = src->FPosX;
        FPosY = src->FPosY;
        Change();
        return;
    }
    TTh3DCaption::Assign(source);
}

std::string TThFxCaption::GetSummaryText() {
    std::string s = TTh3DCaption::GetSummaryText();
    if (FAngle != 0) {
        // The base text's last character makes way for the angle, and a brace closes it again: 90
        // ends in ", rot: 90°}".
        s.pop_back();
        s += ", rot: " + std::to_string(FAngle) + "\xC2\xB0}";
    }
    return s;
}
