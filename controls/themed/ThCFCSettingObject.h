// Single settings for the style machinery (a colour, transparency and theme
// use, a style name) and the table of setting kinds.
#pragma once

#include <functional>
#include <string>

#include "controls/themed/ThObject.h"
#include "gui/Graphics.h"

class TThColorObject : public TThObject {
public:
    explicit TThColorObject(TObject* owner) : TThObject(owner) {}
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override { return ColorToString(FColor); }
    TColor GetColor() const { return FColor; }
    void SetColor(TColor value);

private:
    TColor FColor = clBtnFace;
};

class TThCtlSettings : public TThObject {
public:
    explicit TThCtlSettings(TObject* owner) : TThObject(owner) {}
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override;
    // 0 Transparent, 1 CtlXP (draw with the system theme when active).
    bool GetValue(int index) const { return index == 0 ? FTransparent : FCtlXP; }
    void SetValue(int index, bool value);
    bool GetTransparent() const { return FTransparent; }
    bool GetCtlXP() const { return FCtlXP; }

private:
    bool FTransparent = false;
    bool FCtlXP = true;
};

class TThStyleObject : public TThObject {
public:
    explicit TThStyleObject(TObject* owner) : TThObject(owner) {}
    void Assign(const TPersistent* source) override;
    std::string GetSummaryText() override { return FStyleName; }
    const std::string& GetStyleName() const { return FStyleName; }
    void SetStyleName(const std::string& value);

private:
    std::string FStyleName;
};

// A class of setting objects: its name, how to make one, and whether an
// object is one of it (or of a descendant).
struct TThSettingClass {
    const char* Name;
    std::function<TPersistent*()> Create;
    std::function<bool(const TObject*)> IsInstance;
};

// Kinds 1 TFont .. 9 TThStyleObject (the high bit is ignored); null for
// any other.
const TThSettingClass* SettingClassOfKind(uint8_t kind);
// The registered setting classes by name, so stored data can make them.
const TThSettingClass* FindSettingClass(const std::string& name);
