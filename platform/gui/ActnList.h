// Actions: one command (its caption, state and handler) shared by the
// buttons and menu items that show it. A client holds an action link; the
// action tells its links when a property changes, and a client's click runs
// the action through its link. OnUpdate lets the program set the state
// before the clients show it (when the application is idle, when a menu
// opens).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/Classes.h"

class TBasicAction;
class TCustomActionList;

// The side of a client: told when the action changes, and how the client
// runs and updates it.
class TBasicActionLink : public TObject {
public:
    explicit TBasicActionLink(TObject* client) : FClient(client) {}
    ~TBasicActionLink() override;
    TBasicAction* GetAction() const { return FAction; }
    void SetAction(TBasicAction* value);
    TObject* GetClient() const { return FClient; }
    // Runs the action (for the client as its target); false when nothing ran.
    virtual bool Execute(TComponent* target = nullptr);
    // Runs the action's OnUpdate; false when it has none.
    virtual bool Update();
    // The action changed: the client takes its properties.
    TNotifyEvent OnChange;

protected:
    friend class TBasicAction;
    virtual void Change();
    TBasicAction* FAction = nullptr;
    TObject* FClient;
};

class TBasicAction : public TComponent {
public:
    explicit TBasicAction(TComponent* owner) : TComponent(owner) {}
    ~TBasicAction() override;
    // Runs OnExecute; without one the application offers the action to
    // the active form's controls (ExecuteAction). False when nothing
    // handled it.
    virtual bool Execute();
    // Runs OnUpdate; false when there is none.
    virtual bool Update();
    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;
    // The target a client ran the action for, while it runs.
    TComponent* ActionComponent = nullptr;
    int GetClientCount() const { return static_cast<int>(FClients.size()); }

protected:
    friend class TBasicActionLink;
    // Tells every client that a property changed.
    void Change();

private:
    std::vector<TBasicActionLink*> FClients;
};

// An action kept in an action list.
class TContainedAction : public TBasicAction {
public:
    explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
    ~TContainedAction() override;
    TCustomActionList* GetActionList() const { return FActionList; }
    void SetActionList(TCustomActionList* value);
    std::string Category;
    int GetIndex() const;
    bool Execute() override;
    bool Update() override;

private:
    friend class TCustomActionList;
    TCustomActionList* FActionList = nullptr;
};

class TCustomAction : public TContainedAction {
public:
    explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}
    const std::string& GetCaption() const { return FCaption; }
    void SetCaption(const std::string& value);
    bool GetChecked() const { return FChecked; }
    // A checked action of a group (GroupIndex > 0) unchecks the group's others.
    void SetChecked(bool value);
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& value);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    uint16_t GetShortCut() const { return FShortCut; }
    void SetShortCut(uint16_t value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool AutoCheck = false;
    int HelpContext = 0;
    // A disabled action runs nothing.
    bool Execute() override;

private:
    std::string FCaption;
    std::string FHint;
    bool FChecked = false;
    bool FEnabled = true;
    bool FVisible = true;
    int FImageIndex = -1;
    uint16_t FShortCut = 0;
    int FGroupIndex = 0;
};

class TAction : public TCustomAction {
public:
    using TCustomAction::TCustomAction;
};

// The action the application runs with its new hint when nothing else takes
// the hint (a status bar with AutoHint shows it).
class THintAction : public TCustomAction {
public:
    explicit THintAction(TComponent* owner) : TCustomAction(owner) {}
};

using TActionEvent = std::function<void(TBasicAction* Action, bool& Handled)>;

class TCustomActionList : public TComponent {
public:
    explicit TCustomActionList(TComponent* owner) : TComponent(owner) {}
    ~TCustomActionList() override;
    int GetActionCount() const { return static_cast<int>(FActions.size()); }
    TContainedAction* GetAction(int index) const { return FActions.at(static_cast<size_t>(index)); }
    int IndexOf(const TContainedAction* action) const;
    // OnExecute / OnUpdate of the list see every action first.
    bool ExecuteAction(TBasicAction* action);
    bool UpdateAction(TBasicAction* action);
    // Runs every action's update.
    void UpdateActions();
    TActionEvent OnExecute;
    TActionEvent OnUpdate;
    // Images the actions' ImageIndex points into.
    TComponent* Images = nullptr;

private:
    friend class TContainedAction;
    std::vector<TContainedAction*> FActions;
};

class TActionList : public TCustomActionList {
public:
    using TCustomActionList::TCustomActionList;
};

// A client link that knows the properties of a TCustomAction: each setter
// runs when the action changes and the client shows that property.
class TActionLink : public TBasicActionLink {
public:
    using TBasicActionLink::TBasicActionLink;

protected:
    void Change() override;
    virtual void SetCaption(const std::string& value) {}
    virtual void SetChecked(bool value) {}
    virtual void SetEnabled(bool value) {}
    virtual void SetHint(const std::string& value) {}
    virtual void SetVisible(bool value) {}
    virtual void SetImageIndex(int value) {}
    virtual void SetShortCut(uint16_t value) {}
};
