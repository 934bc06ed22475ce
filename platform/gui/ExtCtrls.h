// Panels, radio groups, images and timers.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/StdCtrls.h"

// Declared for the pointer in TTimer, so this header need not include Qt's.
class QTimer;

// A bevelled panel with a one-line caption. Its frames count as non-client space for aligned
// children, so drawing and layout must agree on their total width.
class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* owner);
    TBevelCut GetBevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut GetBevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int GetBevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int GetBorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);
    TBorderStyle GetBorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

protected:
    void Paint() override;
    // Shrinks rect by the border and bevels on every side.
    void AdjustClientRect(TRect& rect) override;
    void CMTextChanged(TMessage& message) override;

private:
    // For setters that alter the frame's thickness or look: realigns the children, then repaints.
    void Changed();
    TBevelCut FBevelInner = TBevelCut::bvNone;
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    // The width of each bevel, at least 1; a bevel is turned off with bvNone, not with a width of
    // 0.
    int FBevelWidth = 1;
    int FBorderWidth = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsNone;
    TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

// A group box of radio buttons, one per item, in columns.
class TCustomRadioGroup : public TCustomGroupBox {
public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;
    // The live list, owned by the group: adding or deleting items here rebuilds the buttons
    // through OnChange.
    TStrings* GetItems() const { return FItems; }
    // Copies the entries into the group's own list, so FItems and its OnChange handler stay in
    // place.
    void SetItems(TStrings* value) { FItems->Assign(value); }
    int GetItemIndex() const { return FItemIndex; }
    // Checks the item's button, which clicks the group.
    void SetItemIndex(int value);
    int GetColumns() const { return FColumns; }
    void SetColumns(int value);
    int GetButtonCount() const { return static_cast<int>(FButtons.size()); }
    // Throws std::out_of_range for a bad index. The group deletes buttons from the end when items
    // are removed, so do not keep the pointer across item changes.
    TRadioButton* GetButton(int index) const { return FButtons.at(static_cast<size_t>(index)); }

protected:
    void Dispatch(TMessage& message) override;
    // Lays the buttons out in the columns.
    void ArrangeButtons();
    virtual void CanModify(bool& allowed) { allowed = true; }

private:
    // Matches the number of buttons to the items, then refreshes captions, checks and layout.
    void ItemsChanged();
    void ButtonClick(TObject* sender);
    TStringList* FItems;
    // Parallel to FItems: button i shows item i.
    std::vector<TRadioButton*> FButtons;
    // -1 when nothing is selected; otherwise an index into FButtons.
    int FItemIndex = -1;
    int FColumns = 1;
    // True while ItemsChanged works on the buttons, so that ButtonClick ignores their clicks.
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

// Shows a picture it owns at the rectangle DestRect computes from the three layout flags, which
// can be combined.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;
    TPicture* GetPicture() const { return FPicture; }
    void SetPicture(TPicture* value) { FPicture->Assign(value); }
    bool GetStretch() const { return FStretch; }
    void SetStretch(bool value);
    bool GetCenter() const { return FCenter; }
    void SetCenter(bool value);
    bool GetProportional() const { return FProportional; }
    void SetProportional(bool value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    // Where the picture goes inside the control.
    TRect DestRect() const;

protected:
    void Paint() override;
    void AdjustSize() override;

private:
    void PictureChanged();
    // Created in the constructor and kept for the control's life; SetPicture assigns into it.
    TPicture* FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FProportional = false;
    // Kept here as well as in the graphic, so that it can be applied to each graphic loaded later.
    bool FTransparent = false;
};

// Runs OnTimer every Interval milliseconds while Enabled.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    bool GetEnabled() const { return FEnabled; }
    void SetEnabled(bool value);
    unsigned GetInterval() const { return FInterval; }
    void SetInterval(unsigned value);
    TNotifyEvent OnTimer;

protected:
    // Called on each tick; an override that does not call this one suppresses OnTimer.
    virtual void Timer();

private:
    // Brings the QTimer in line with FEnabled and FInterval; call it after changing either.
    void UpdateTimer();
    // Null until the timer first has to run, then owned and reused until the destructor.
    QTimer* FTimer = nullptr;
    bool FEnabled = true;
    unsigned FInterval = 1000;
};
