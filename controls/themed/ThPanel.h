// A themed container that can supply its own background, with effects, to
// transparent child controls.
#pragma once

#include "controls/themed/ThCustomControl.h"

class TThCustomPanel : public TThCustomControl {
public:
    explicit TThCustomPanel(TComponent* owner);
    std::vector<std::string> GetClassChain() override;

    TBitmap* GetBackBitmap() override;
    bool DrawBackArea(TCanvas* canvas, const TRect& rect, uint32_t flags, const TPoint& offset) override;
    void GetBackOffset(const TPoint& point, TPoint& result) override;

protected:
    void WMSize(TMessage& message) override;
    void WMMove(TMessage& message) override;
};
