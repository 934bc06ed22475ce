// The windowed bases of the themed controls: repaint brackets, mouse enter
// and exit events, transparency over a parent-supplied background, a flat
// look, drawing with the visual styles, glyphs from an image list, effects
// on the background, moving and sizing by the mouse, and a face controller.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/themed/ThBitmapEffectObject.h"
#include "controls/themed/ThCustomComponent.h"
#include "controls/themed/ThFaceController.h"
#include "controls/themed/ThUxTheme.h"
#include "controls/themed/intfThBackGround.h"
#include "gui/Controls.h"
#include "gui/ImgList.h"
#include "rtl/Filer.h"

// The framework's notifications.
constexpr UINT CM_THRECREATEWND = CM_BASE + 205;
constexpr UINT CM_THPARENTBACKCHANGED = CM_BASE + 206;
constexpr UINT CM_THFOCUSIN = CM_BASE + 207;
constexpr UINT CM_THFOCUSOUT = CM_BASE + 208;
constexpr UINT CM_THBACKCHANGED = CM_BASE + 212;

class IThThemedControl {
public:
    virtual ~IThThemedControl() = default;
    virtual bool GetCtlXP() const = 0;
    virtual void SetCtlXP(bool value) = 0;
    virtual bool SupportsThemes() = 0;
};

class IThMoveSize {
public:
    virtual ~IThMoveSize() = default;
    virtual bool GetMovable() const = 0;
    virtual void SetMovable(bool value) = 0;
    virtual bool GetSizeable() const = 0;
    virtual void SetSizeable(bool value) = 0;
    virtual bool GetLocked() const = 0;
    virtual void SetLocked(bool value) = 0;
    virtual void GetMoveArea(TRect& rect) = 0;
    virtual void SetOnMoveEnd(TNotifyEvent value) = 0;
    virtual TNotifyEvent GetOnMoveEnd() const = 0;
};

class TThBaseCustomControl : public TCustomControl, public IThControlKind {
public:
    explicit TThBaseCustomControl(TComponent* owner);

    // Repaints after a change of an owned property object.
    virtual void PropertyChanged(TObject* sender);
    virtual void DoMouseEnter();
    virtual void DoMouseExit();
    void LockUpdate() { ++FUpdateCount; }
    // Closes one bracket; the last one repaints when repaint is true.
    virtual void UnlockUpdate(bool repaint);
    bool IsUpdateLocked() const { return FUpdateCount > 0; }
    int GetControlKind() override { return 21; }

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;

protected:
    void CMMouseEnter(TMessage& message) override;
    void CMMouseLeave(TMessage& message) override;
    bool FRepaintOnChange = true;

private:
    uint16_t FUpdateCount = 0;
};

class TThCustomControl : public TThBaseCustomControl,
                         public IThThemedControl,
                         public IThFaceClient,
                         public IThBackground,
                         public IThMoveSize,
                         public IThPublished,
                         public IFilerProperties {
public:
    explicit TThCustomControl(TComponent* owner);
    ~TThCustomControl() override;

    // Properties
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool GetCtlXP() const override { return FCtlXP; }
    void SetCtlXP(bool value) override;
    bool GetParentBackground() const { return FParentBackground; }
    virtual void WriteParentBackground(bool value);
    TCustomImageList* GetImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* value);
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t value);
    int32_t GetListIndex() const { return FListIndex; }
    void SetListIndex(int32_t value);
    TThBitmapEffectObject* GetBackFX() const { return FBackFX.get(); }
    void SetBackFX(const TThBitmapEffectObject* value) { FBackFX->Assign(value); }
    TComponent* GetFaceController() const { return FFaceController; }
    void SetFaceController(TComponent* value);
    bool GetMovable() const override { return FMovable; }
    void SetMovable(bool value) override { FMovable = value; }
    bool GetSizeable() const override { return FSizeable; }
    void SetSizeable(bool value) override { FSizeable = value; }
    bool GetLocked() const override { return FLocked; }
    void SetLocked(bool value) override { FLocked = value; }
    void SetOnMoveEnd(TNotifyEvent value) override { OnMoveEnd = std::move(value); }
    TNotifyEvent GetOnMoveEnd() const override { return OnMoveEnd; }
    bool GetCtl3D() const { return FCtl3D; }
    void SetCtl3D(bool value);

    TNotifyEvent OnFocusIn;
    TNotifyEvent OnFocusOut;
    TNotifyEvent OnMoveEnd;

    // Visual styles are used: supported, switched on and available, and
    // wanted by the state's CtlXP.
    bool UseThemes();
    bool IsNonOpaque() const { return !ControlStyle.Contains(TControlStyleFlag::csOpaque); }
    // Recomputes csOpaque; true when it changed.
    bool UpdateOpaqueStyle();
    // The hit-test code for a point in client coordinates, given the
    // platform's answer.
    LRESULT HitTest(const TPoint& clientPoint, LRESULT answer);

    virtual void ThemeChanged();
    bool SupportsThemes() override { return false; }
    virtual void DoMoveEnd();
    void GetMoveArea(TRect& rect) override { rect = GetClientRect(); }
    virtual void GetSizeGripArea(TRect& rect) { rect = GetClientRect(); }

    // IThFaceClient
    bool IsFocusedState() override { return Focused(); }
    bool IsMouseAboveState() override { return FMouseAbove; }
    bool IsTransparentState() override { return FTransparent; }
    bool IsCtlXPState() override { return FCtlXP; }
    bool IsCtl3DState() override { return FCtl3D; }
    bool IsEnabledState() override { return GetEnabled(); }
    TColor GetColorState() override { return GetColor(); }

    // State lookups through the face controller, else the control's own.
    TFont* GetStateFont();
    TTh3DCaption* GetState3DCaption();
    bool GetStateTransparent();
    bool GetStateCtlXP();
    TColor GetStateColor();
    TThFillObject* GetStateFill();
    TThBitmapEffectObject* GetStateBackFX();
    bool GetStateCtl3D();
    TThBevel* GetStateBevel();
    virtual void HandleFlatChange() {}
    bool IsTransparentActive();
    virtual void PaintBackground();
    virtual bool ShowDesignFrame() { return true; }
    virtual bool GetReadOnlyState() { return false; }
    virtual void RefreshGlyphs() { PropertyChanged(nullptr); }
    // False when the image list holds the glyph image.
    bool UsesOwnGlyphs();
    virtual void PaintFlatBorder();
    virtual void PaintActiveBorder();
    virtual void GetThemeElement(int& themeClass, int& part, int& state);
    void DrawThemedBorder(TCanvas* canvas, const TRect& rect);

    // IThPublished: what a style definition can set. Each class adds its
    // own properties to its base's and puts its name first in the chain.
    std::vector<TThPublishedProperty> GetPublishedProperties() override;
    std::vector<std::string> GetClassChain() override { return {"TThCustomControl"}; }

    // "Internal": the ident of the global image list in use ("THBML30",
    // "THIML30"), written only for those; reading sets ImageList to the
    // list it names, or none.
    void DefineProperties(TFiler* filer) override;

    // IThBackground
    TBitmap* GetBackBitmap() override;
    bool IsBackAvailable() override;
    bool DrawBackArea(TCanvas* canvas, const TRect& rect, uint32_t flags, const TPoint& offset) override;
    bool IsBackTransparent() override { return FTransparent; }
    void GetBackOffset(const TPoint& point, TPoint& result) override { result = point; }
    HPALETTE GetBackPalette() override;
    void UpdateBack() override;
    TControl* GetBackControl(int index) override { return GetControl(index); }
    int GetBackControlCount() override { return GetControlCount(); }

    void DoMouseEnter() override;
    void DoMouseExit() override;
    void WndProc(TMessage& message) override;

protected:
    void Paint() override { PaintControl(); }
    virtual void PaintControl();
    void InitWidget() override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void HandleEnter();
    virtual void HandleExit();
    void CMEnter(TMessage& message) override;
    void CMExit(TMessage& message) override;
    void WMSetFocus(TMessage& message) override;
    void WMKillFocus(TMessage& message) override;
    void WMSize(TMessage& message) override;
    void WMMove(TMessage& message) override;
    void WMEraseBkgnd(TMessage& message) override;
    void CMEnabledChanged(TMessage& message) override;
    // Restyles through the face controller, when there is one.
    void ApplyFaceStyle();
    // The focus came or went: posts the notice (CM_THFOCUSIN or
    // CM_THFOCUSOUT) and restyles the face.
    void FocusMoved(UINT notice);
    bool FFocusedFlag = false;
    bool FMouseAbove = false;

private:
    bool FBringToFront = true;
    bool FControllerHot = false;
    bool FFlat = false;
    bool FTransparent = false;
    TCustomImageList* FImageList = nullptr;
    int32_t FImageIndex = 0;
    int32_t FListIndex = 0;
    bool FParentBackground = true;
    bool FMovable = false;
    bool FSizeable = false;
    bool FMoving = false;
    bool FLocked = false;
    uint8_t FSizingBand = 4;
    TComponent* FFaceController = nullptr;
    std::unique_ptr<TThBitmapEffectObject> FBackFX;
    bool FCtlXP = true;
    bool FCtl3D = true;
};
