// The non-visual component base of the themed controls' components, with a
// 16-bit update counter.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/Classes.h"

// Components and controls of the framework say what kind they are.
class IThControlKind {
public:
    virtual ~IThControlKind() = default;
    virtual int GetControlKind() = 0;
};

class TThCustomComponent : public TComponent, public IThControlKind {
public:
    explicit TThCustomComponent(TComponent* owner);

    // 21 for every framework component.
    int GetControlKind() override { return 21; }

    // Raises OnChange unless an update bracket is open.
    virtual void Change();
    virtual void ChildChanged(TObject* sender);
    void BeginUpdate() { ++FUpdateCount; }
    // Closes one bracket; the outermost one calls Change when notify.
    void EndUpdate(bool notify);
    bool IsUpdating() const { return FUpdateCount != 0; }
    uint16_t GetUpdateCount() const { return FUpdateCount; }

    // Published as "About"; carries no data and is never stored.
    std::string GetAbout() const { return {}; }
    void SetAbout(const std::string&) {}

    TNotifyEvent OnChange;

private:
    uint16_t FUpdateCount = 0;
};
