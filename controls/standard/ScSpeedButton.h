// Speed buttons: a windowless push button that can stay down in a group,
// repeat its click while held, open a drop-down menu, look flat until the
// mouse is over it, hot-track with a second font and image, and draw its
// glyph and caption through a layout engine that caches per-state glyph
// images in shared image lists.
#pragma once

#include <array>

#include "ScComponent.h"
#include "ScGlyphSlots.h"
#include "ScTypes.h"
#include "gui/Buttons.h"
#include "gui/ExtCtrls.h"
#include "gui/Menus.h"

enum class TScSpeedButtonState : uint8_t { sbsUp, sbsDisabled, sbsDown, sbsExclusive, sbsInactive };
enum class TScDropDownMenuPos : uint8_t { dmpBottom, dmpRight };
enum class TButtonStyle : uint8_t { bsAutoDetect, bsWin31, bsNew };

constexpr UINT CM_SPEEDBUTTONPRESSED = CM_BASE + 81;

class TScGlyphList : public TScSlotImageList {
public:
    using TScSlotImageList::TScSlotImageList;
};

class TScGlyphCache : public TScSlotListCache {};

// The unit's cache (none until a glyph engine needs it).
TScGlyphCache* ScGlyphCache();
bool ScGlyphCacheExists();

// The face layout of a button with a glyph and a caption: the caption is
// cut to 255 characters and, unless WordWrap, each line shortened with
// "..." to the room left by glyph, margin, spacing and the drop-down mark;
// it is measured as DrawText draws it. GlyphPos and TextBounds include
// Client's corner and Offset.
void CalcButtonLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, std::string& Caption,
                      TButtonLayout Layout, int Margin, int Spacing, bool DropArrow, bool WordWrap, UINT TextFlags,
                      const TPoint& GlyphSize, TPoint& GlyphPos, TRect& TextBounds);
// Draws the laid-out caption (embossed when disabled) and the drop-down
// mark beside the drawn glyph (GlyphDrawn: its size, 0 when none) or the caption.
void DrawButtonCaptionAndMark(TCanvas* Canvas, const TRect& Client, const std::string& Caption, const TRect& TextBounds,
                              UINT TextFlags, bool WordWrap, bool Disabled, TButtonLayout Layout, bool DropArrow,
                              const TPoint& GlyphPos, const TPoint& GlyphDrawn);

// The glyph and caption layout engine of the speed buttons.
class TJvxButtonGlyph {
public:
    TJvxButtonGlyph();
    ~TJvxButtonGlyph();
    TJvxButtonGlyph(const TJvxButtonGlyph&) = delete;
    TJvxButtonGlyph& operator=(const TJvxButtonGlyph&) = delete;

    TAlignment Alignment = taCenter;
    bool WordWrap = false;
    TNotifyEvent OnChange;

    TBitmap* GetGlyph() const { return FGlyphBitmap; }
    void SetGlyphBitmap(TBitmap* Value);
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    bool GetGrayNewStyle() const { return FGrayNewStyle; }
    void SetGrayNewStyle(bool Value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    void ReleaseGlyphs();
    int BuildStateGlyph(TScSpeedButtonState State);
    TScSlotImageList* GetGlyphList() const { return FGlyphList; }

    // Lays out and draws glyph (from Images when ImageIndex is valid, else
    // the bitmap), caption and drop-down mark; answers the caption's bounds.
    TRect DrawGlyphAndCaption(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
                              TButtonLayout Layout, int Margin, int Spacing, bool DropArrow,
                              TScSpeedButtonState State, UINT TextFlags, TCustomImageList* Images = nullptr,
                              int ImageIndex = -1);
    // Where glyph and caption go (positions include Client's corner and Offset).
    void ComputeLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, std::string& Caption,
                       TButtonLayout Layout, int Margin, int Spacing, bool DropArrow, UINT TextFlags,
                       const TPoint& GlyphSize, TPoint& GlyphPos, TRect& TextBounds);

private:
    void GlyphBitmapChanged();
    void DrawImageListGlyphAt(TCanvas* Canvas, TCustomImageList* Images, int Index, const TPoint& At,
                              TScSpeedButtonState State);
    TScSlotImageList* FGlyphList = nullptr;
    bool FGrayNewStyle = true;
    std::array<int, 5> FStateIndexes{-1, -1, -1, -1, -1};
    int FNumGlyphs = 1;
    TBitmap* FGlyphBitmap;
    TColor FTransparentColor = static_cast<TColor>(0xFF00FF);
};

class TScCustomSpeedButton : public TScGraphicControl {
public:
    explicit TScCustomSpeedButton(TComponent* Owner);
    ~TScCustomSpeedButton() override;
    // Paints through an off-screen bitmap and copies it in one step (a
    // transparent button paints straight on its parent).
    bool GetDoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    bool GetAllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool Value);
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    TColor HintColor = clInfoBk;
    bool GetHotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    TFont* GetHotTrackFont() const { return FHotTrackFont; }
    void SetHotTrackFont(TFont* Value);
    TScTrackFontOptions GetHotTrackFontOptions() const { return FHotTrackFontOptions; }
    void SetHotTrackFontOptions(TScTrackFontOptions Value);
    bool GetGrayedInactive() const { return FGrayedInactive; }
    void SetGrayedInactive(bool Value);
    uint16_t InitPause = 500;
    uint16_t RepeatInterval = 100;
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int GetMargin() const { return FMargin; }
    void SetMargin(int Value);
    bool GetMarkDropDown() const { return FMarkDropDown; }
    void SetMarkDropDown(bool Value);
    TScDropDownMenuPos MenuPosition = TScDropDownMenuPos::dmpBottom;
    TModalResult ModalResult = mrNone;
    TNotifyEvent OnParentColorChange;
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value);
    TButtonStyle GetStyle() const { return FStyle; }
    void SetStyle(TButtonStyle Value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    TBitmap* GetGlyph() const { return FButtonGlyph->GetGlyph(); }
    void SetGlyph(TBitmap* Value);
    int GetNumGlyphs() const { return FButtonGlyph->GetNumGlyphs(); }
    void SetNumGlyphs(int Value) { FButtonGlyph->SetNumGlyphs(Value); Invalidate(); }
    TJvxButtonGlyph* GetButtonGlyph() const { return FButtonGlyph; }
    TScSpeedButtonState GetState() const { return FState; }
    bool GetMouseInControl() const { return FMouseInControl; }
    TTimer* GetRepeatTimer() const { return FRepeatTimer; }
    // Opens the drop-down menu (only with AutoPopup unless Manual).
    bool CheckMenuDropDown(const TPoint& Position, bool Manual);
    // Where the menu opens, in client coordinates.
    TPoint GetDropDownMenuPos();

    void Click() override;
    bool HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string& KeyText) override;
    void VisibleChanged() override;
    void EnabledChanged() override;
    void TextChanged() override;
    void HandleFontChanged() override;
    void ParentColorChanged() override;
    void MouseEnter(TControl* Control) override;
    void MouseLeave(TControl* Control) override;
    void DispatchHandlers(TMessage& Message) override;

protected:
    void Loaded() override;
    void Notification(TComponent* Component, TOperation Operation) override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    virtual void DrawGlyphAndText(TCanvas* Canvas, const TRect& Rect, bool DropArrow, TScSpeedButtonState DrawState,
                                  const TPoint& Offset) = 0;
    // Whether the hot image and font show (hovered or pressed with HotTrack).
    bool ShowsHot() const { return FHotTrack && (FMouseInControl || FDragging); }
    void UpdateTracking();
    void WMPaint(TMessage& Message) override;

private:
    void DoMouseUp(TMouseButton Button, int X, int Y);
    void NotifyGroup();
    void RepeatTimerExpired();
    void PreBuildGlyph();
    bool FAllowAllUp = false;
    bool FAllowTimer = false;
    bool FDown = false;
    bool FDragging = false;
    TPopupMenu* FDropDownMenu = nullptr;
    bool FFlat = false;
    TJvxButtonGlyph* FButtonGlyph;
    int FGroupIndex = 0;
    bool FHotTrack = false;
    TFont* FHotTrackFont;
    TScTrackFontOptions FHotTrackFontOptions{TScTrackFontOption::hoFollowFont, TScTrackFontOption::hoPreserveColor,
                                             TScTrackFontOption::hoPreserveStyle};
    bool FGrayedInactive = true;
    TButtonLayout FLayout = TButtonLayout::blGlyphTop;
    int FMargin = -1;
    bool FMarkDropDown = true;
    bool FMenuTracking = false;
    bool FMouseInControl = false;
    TTimer* FRepeatTimer = nullptr;
    TColor FSavedHintColor = clInfoBk;
    int FSpacing = 1;
    TButtonStyle FStyle = TButtonStyle::bsAutoDetect;
    bool FTransparent = false;
    bool FDoubleBuffered = true;
    TScSpeedButtonState FState = TScSpeedButtonState::sbsUp;
};

class TScImageSpeedButton;

// Links an action to an image button: besides the control's properties and
// the image (ActionChange), the action's Checked reaches Down of a grouped
// button with AllowAllUp while the two agree.
class TScImageSpeedButtonActionLink : public TControlActionLink {
public:
    explicit TScImageSpeedButtonActionLink(TScImageSpeedButton* Client);

protected:
    void Change() override;

private:
    TScImageSpeedButton* FButton;
    bool FChecked = false;
    bool FKnown = false;
};

// Draws the speed button frame and moves Rect inside it.
void DrawSpeedButtonFrame(TCanvas* Canvas, TRect& Rect, bool IsDown, TButtonStyle Style, bool Flat);

class TScImageSpeedButton : public TScCustomSpeedButton {
public:
    explicit TScImageSpeedButton(TComponent* Owner);
    ~TScImageSpeedButton() override;

    TCustomImageList* GetImages() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    int GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int GetHotTrackImageIndex() const { return FHotTrackImageIndex; }
    void SetHotTrackImageIndex(int Value);

protected:
    friend class TScImageSpeedButtonActionLink;
    void Notification(TComponent* Component, TOperation Operation) override;
    void DrawGlyphAndText(TCanvas* Canvas, const TRect& Rect, bool DropArrow, TScSpeedButtonState DrawState,
                          const TPoint& Offset) override;
    // The action list's images and the action's image index, where the
    // button has none of its own (or defaults are not kept).
    void ActionChange(TObject* Sender, bool CheckDefaults) override;
    TControlActionLink* CreateActionLink() override;

private:
    TCustomImageList* FImages = nullptr;
    int FImageIndex = -1;
    int FHotTrackImageIndex = 0;
};
