// Caption effect settings with a rotation angle and the rotated text's
// origin.
#pragma once

#include "controls/themed/Th3DCaption.h"

class TThFxCaption : public TTh3DCaption {
public:
    explicit TThFxCaption(TObject* owner) : TTh3DCaption(owner) {}
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override;

    TThAngle GetAngle() const { return FAngle; }
    // 360 is kept as 0; the comparison is made with the value given.
    void SetAngle(TThAngle value);
    uint16_t GetPosX() const { return FPosX; }
    uint16_t GetPosY() const { return FPosY; }
    // 0 PosX, 1 PosY; reports the change.
    void SetPosition(int index, uint16_t value) { Set(index == 0 ? FPosX : FPosY, value); }
    // Records the origin without telling the owner.
    void SetOrigin(uint16_t x, uint16_t y);

private:
    TThAngle FAngle = 0;
    uint16_t FPosX = 0;
    uint16_t FPosY = 0;
};
