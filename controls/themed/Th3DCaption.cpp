/*
 * Names the caption styles, offers the effect settings as named published properties and copies
 * them between objects. The published setters go through the class's setters, which report only a
 * value that differs, while Assign writes the fields directly and reports once when they are in
 * place.
 */
#include "Th3DCaption.h"

std::string ThreeDStyleName(TThThreeDStyle style) {
    // The order must follow the enumerators of TThThreeDStyle, since the value is used as the
    // index without a range check. A new style needs an entry here and a higher count than 11 in
    // GetPublishedProperties.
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

std::vector<TThPublishedProperty> TTh3DCaption::GetPublishedProperties() {
    // Clamps before narrowing, so that 300 becomes 255 and -5 becomes 0; a bare cast would wrap
    // 300 to 44.
    auto byte = [](int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {
        PublishedEnum("Style", "TThThreeDStyle", 11, [this](int v) { SetStyle(TThThreeDStyle(v)); }),
        PublishedEnum("Orientation", "TThThreeDOrientation", 4,
                      [this](int v) { SetOrientation(TThThreeDOrientation(v)); }),
        PublishedEnum("DisabledStyle", "TThDisabledStyle", 4, [this](int v) { SetDisabledStyle(TThDisabledStyle(v)); }),
        PublishedOrdinal("LightDepth", "Byte", [this, byte](int64_t v) { SetLightDepth(byte(v)); }),
        PublishedOrdinal("ShadowDepth", "Byte", [this, byte](int64_t v) { SetShadowDepth(byte(v)); }),
        PublishedOrdinal("LightColor", "TColor", [this](int64_t v) { SetLightColor(TColor(v)); }),
        PublishedOrdinal("ShadowColor", "TColor", [this](int64_t v) { SetShadowColor(TColor(v)); }),
        PublishedOrdinal("Tracing", "Integer", [this](int64_t v) { SetTracing(int32_t(v)); }),
    };
}

void TTh3DCaption::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TTh3DCaption*>(source)) {
        CopyFrom(*src);
        Change();
        return;
    }
    // Reached for a null source or one of another class, because the cast yields null for both;
    // the base class decides what happens then.
    TThObject::Assign(source);
}

std::string TTh3DCaption::GetSummaryText() { return "{" + ThreeDStyleName(FStyle) + "}"; }
