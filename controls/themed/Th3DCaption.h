// Caption effect settings: a three-dimensional, shadowed, outlined or
// extruded text.
#pragma once

#include "controls/themed/ThObject.h"
#include "controls/themed/ThPublished.h"
#include "controls/themed/ThTypes.h"
#include "gui/Graphics.h"

// The style's name without its "td" prefix ("Sunken").
std::string ThreeDStyleName(TThThreeDStyle style);

// Holds the settings only and draws nothing here. The setters funnel into Set, so an owner hears
// of a change through Change and can read the new value from the getters at that moment.
class TTh3DCaption : public TThObject, public IThPublished {
public:
    explicit TTh3DCaption(TObject* owner) : TThObject(owner) {}
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override;
    std::vector<TThPublishedProperty> GetPublishedProperties() override;

    TThDisabledStyle GetDisabledStyle() const { return FDisabledStyle; }
    void SetDisabledStyle(TThDisabledStyle v) { Set(FDisabledStyle, v); }
    uint8_t GetLightDepth() const { return FLightDepth; }
    uint8_t GetShadowDepth() const { return FShadowDepth; }
    // 0 LightDepth, 1 ShadowDepth.
    void SetDepths(int index, uint8_t v) { Set(index == 0 ? FLightDepth : FShadowDepth, v); }
    // SetDepths picks its field with a conditional expression that yields the member itself, as
    // both fields have the same type, so Set writes to the object and not to a copy. An index
    // other than 0 means the shadow depth.
    void SetLightDepth(uint8_t v) { SetDepths(0, v); }
    void SetShadowDepth(uint8_t v) { SetDepths(1, v); }
    TColor GetLightColor() const { return FLightColor; }
    TColor GetShadowColor() const { return FShadowColor; }
    // 0 LightColor, 1 ShadowColor.
    void SetColors(int index, TColor v) { Set(index == 0 ? FLightColor : FShadowColor, v); }
    void SetLightColor(TColor v) { SetColors(0, v); }
    void SetShadowColor(TColor v) { SetColors(1, v); }
    TThThreeDStyle GetStyle() const { return FStyle; }
    void SetStyle(TThThreeDStyle v) { Set(FStyle, v); }
    TThThreeDOrientation GetOrientation() const { return FOrientation; }
    void SetOrientation(TThThreeDOrientation v) { Set(FOrientation, v); }
    int32_t GetTracing() const { return FTracing; }
    void SetTracing(int32_t v) { Set(FTracing, v); }

protected:
    // Stores a differing value and reports the change.
    template <typename T>
    void Set(T& field, T value) {
        // Storing an equal value stays silent, which spares listeners a needless update.
        if (field == value) return;
        field = value;
        // Runs after the store, so that a listener reading the setting back gets the new value.
        Change();
    }
    // Copies the settings that Assign copies (not Orientation).
    void CopyFrom(const TTh3DCaption& src);

private:
    TThDisabledStyle FDisabledStyle = TThDisabledStyle::dsAuto;
    uint8_t FLightDepth = 1;
    uint8_t FShadowDepth = 1;
    TColor FLightColor = clBtnHighlight;
    TColor FShadowColor = clBtnShadow;
    TThThreeDStyle FStyle = TThThreeDStyle::tdNone;
    // Assign leaves this setting of the target as it was, and a copy therefore keeps its own
    // orientation.
    TThThreeDOrientation FOrientation = TThThreeDOrientation::toTopLeft;
    int32_t FTracing = 0;
};
