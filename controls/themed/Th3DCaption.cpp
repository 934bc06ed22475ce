#include "Th3DCaption.h"

std::string ThreeDStyleName(TThThreeDStyle style) {
    static const char* names[] = {"None",         "Sunken",       "Raised",  "SunkenShadow",
                                  "RaisedShadow", "PColorSunken", "PColorRaised", "Shadow",
                                  "Outline",      "Extrude",      "ExtrudeEnh"};
    return names[static_cast<size_t>(style)];
}

void TTh3DCaption::CopyFrom(const TTh3DCaption& src) {
    FDisabledStyle = src.FDisabledStyle;
    FLightDepth = src.FLightDepth;
    FShadowDepth = src.FShadowDepth;
    FLightColor = src.FLightColor;
    FShadowColor = src.FShadowColor;
    FStyle = src.FStyle;
    FTracing = src.FTracing;
}

void TTh3DCaption::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TTh3DCaption*>(source)) {
        CopyFrom(*src);
        Change();
        return;
    }
    TThObject::Assign(source);
}

std::string TTh3DCaption::GetSummaryText() { return "{" + ThreeDStyleName(FStyle) + "}"; }
