// Control states and style definitions: the seven state flags of a control
// reduced to a named state, a face controller's setting objects per state,
// and restyling a control from a style file's sections.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/themed/Th3DCaption.h"
#include "controls/themed/ThBevel.h"
#include "controls/themed/ThBitmapEffectObject.h"
#include "controls/themed/ThCFCSettingObject.h"
#include "controls/themed/ThFillObject.h"
#include "controls/themed/ThIniCtrl.h"
#include "controls/themed/ThPublished.h"
#include "gui/Controls.h"

// One byte per flag (Focused, MouseAbove, Down, Modified, ReadOnly,
// WrongData, Disabled): 0 any, 1 set, 2 clear.
using TThStatePattern = std::array<uint8_t, 7>;
struct TThStateEntry {
    TThStatePattern Pattern;
    std::string Name;
};

// What the controls tell the face controller about themselves.
class IThFaceClient {
public:
    virtual ~IThFaceClient() = default;
    virtual bool IsFocusedState() = 0;
    virtual bool IsMouseAboveState() = 0;
    virtual bool IsTransparentState() = 0;
    virtual bool IsCtlXPState() = 0;
    virtual bool IsCtl3DState() = 0;
    virtual bool IsEnabledState() = 0;
    virtual TColor GetColorState() = 0;
};
class IThButtonState {
public:
    virtual ~IThButtonState() = default;
    virtual bool IsDownState() = 0;
};
class IThEditState {
public:
    virtual ~IThEditState() = default;
    virtual bool IsModifiedState() = 0;
    virtual bool IsReadOnlyState() = 0;
    virtual bool IsWrongDataState() = 0;
};

// The predefined states, tried in order: Disabled, Error, Focused,
// ReadOnly, Hot, Pressed, Modified, Normal.
void AddPredefinedState(const TThStatePattern& pattern, const std::string& name);
int PredefinedStateCount();
bool GetPredefinedPattern(int index, TThStatePattern& pattern);
const std::string& PredefinedStateName(int index);
bool SamePattern(const TThStatePattern& a, const TThStatePattern& b);
// Builds the actual pattern (1 set, 2 clear) and answers the first
// predefined pattern it matches.
TThStatePattern ReduceState(bool disabled, bool wrongData, bool focused, bool modified, bool down,
                            bool mouseAbove, bool readOnly);
// Start-up and shutdown of the unit (counted): the predefined list.
void ThStatesStartup();
void ThStatesShutdown();

// A font's published properties: Color, Height, Name, Size, Style.
std::vector<TThPublishedProperty> FontProperties(TFont* font);

class TThStateItem {
public:
    TThStatePattern Pattern{};
    std::vector<std::unique_ptr<TPersistent>> Settings;
    TPersistent* FindSetting(const std::function<bool(const TObject*)>& isInstance) const;
};
int FindStateItem(const std::vector<std::unique_ptr<TThStateItem>>& states, const TThStatePattern& pattern);
// -1 for kind 0 or when the item holds no object of that kind.
int FindSettingIndex(const TThStateItem& item, uint8_t kind);

class TThStyleManager : public TComponent {
public:
    explicit TThStyleManager(TComponent* owner);
    TThIniCtrl* IniCtrl;           // the style file
    TStringList Sections;          // the style definitions' section names
    TStringList Visited, Values;   // work lists
};

class TThFaceController : public TComponent {
public:
    explicit TThFaceController(TComponent* owner);
    ~TThFaceController() override;

    TThStyleManager* StyleManager = nullptr;
    std::string StyleName;
    bool Suspended = false;
    std::vector<TControl*> Controls;
    std::vector<std::unique_ptr<TThStateItem>> States;

    void RegisterControl(TControl* control);
    void UnregisterControl(TControl* control);
    TThStatePattern GetControlState(TControl* control);
    TThStateItem* GetStateItem(TControl* control);
    TPersistent* GetStateSetting(TControl* control, const std::function<bool(const TObject*)>& isInstance);
    TFont* GetStateFont(TControl* control);
    TTh3DCaption* GetState3DCaption(TControl* control);
    TThFillObject* GetStateFill(TControl* control);
    TThBitmapEffectObject* GetStateBackFX(TControl* control);
    TThBevel* GetStateBevel(TControl* control);
    bool GetStateTransparent(TControl* control);
    bool GetStateCtlXP(TControl* control);
    TColor GetStateColor(TControl* control);
    bool GetStateCtl3D(TControl* control);
    void ApplyStyle(TControl* control);
    void ApplyStateStyle(TControl* control, const TThStatePattern& pattern);
};

// Applies style styleName (with a sub-style) to control; without merge the
// section is applied as it is.
void LoadStyle(TThStyleManager* manager, TControl* control, const std::string& styleName,
               const std::string& subStyle, bool merge = true);
// Copies section name with its ancestors ("(Default)", then A, A|B, ...)
// into target; later sections override earlier values. An ancestor named in
// the manager's Visited list is left out with its own ancestors (LoadStyle
// clears the list first).
void MergeSection(TThStyleManager* manager, const std::string& name, const std::string& target);
// Writes a section's values into the control's published properties.
void ApplySection(TThStyleManager* manager, TControl* control, const std::string& section);
