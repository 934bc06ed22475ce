// TXcSpeedButton: a windowless push button with a glyph and a caption,
// groups of mutually exclusive buttons, a latched "down" state, a flat look
// that raises the face only while the mouse is over it, a drop-down popup
// menu, and auto-repeat while held. TXcButtonGlyph cuts the glyph into
// per-state images and lays out glyph and caption inside the face.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "gui/Buttons.h"
#include "gui/Controls.h"
#include "gui/ExtCtrls.h"
#include "gui/Graphics.h"
#include "gui/Menus.h"
#include "controls/standard/ScGlyphSlots.h"

enum TXcButtonPaintState : uint8_t { bpsUp, bpsDisabled, bpsDown, bpsExclusive, bpsInactive };
enum TXcDropDownMenuPos : uint8_t { dmpBottom, dmpRight };
enum class TXcButtonStyle : uint8_t { bsAutoDetect, bsWin31, bsNew };

// The private message that raises the other buttons of a group.
constexpr UINT CM_GROUPBUTTONDOWN = CM_BASE + 81;

// The images of every button glyph of this unit live in image lists shared
// by image size: a glyph takes a slot per state it shows, gives the slots
// back when its picture changes, and a list goes when its last slot does.
namespace XCCtrlsGlyphs {

using TGlyphList = TScSlotImageList;

class TGlyphCache : public TScSlotListCache {};

// The process-wide cache (none until a glyph object needs it).
TGlyphCache* GlyphCache();
bool GlyphCacheExists();

}  // namespace XCCtrlsGlyphs

class TCustomImageList;

class TXcButtonGlyph {
public:
    TXcButtonGlyph();
    ~TXcButtonGlyph();
    TXcButtonGlyph(const TXcButtonGlyph&) = delete;
    TXcButtonGlyph& operator=(const TXcButtonGlyph&) = delete;

    TBitmap* GetGlyph() const { return FGlyphBitmap.get(); }
    // Copies the bitmap; its transparent colour (by default its bottom-left
    // pixel) becomes the glyph's, and a strip whose width is 1 to 5 times
    // its height holds that many glyphs (more than 5 count as 1).
    void AssignGlyph(TBitmap* value);
    int GetNumGlyphs() const { return FNumGlyphs; }
    void ChangeNumGlyphs(int value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    TAlignment Alignment = taCenter;
    bool WordWrap = false;
    // The slot in GetGlyphList() of a state's image, made on first use: the
    // strip's own image for the state when it has one, else the embossed
    // (disabled), grey (inactive) or up image; -1 without a picture.
    int GlyphIndex(TXcButtonPaintState state);
    XCCtrlsGlyphs::TGlyphList* GetGlyphList() const { return FGlyphList; }
    void ReleaseImages();
    // Lays out glyph, caption and drop-down mark in rect and draws them;
    // answers the caption's rectangle.
    TRect Render(TCanvas* canvas, const TRect& rect, const std::string& caption, TButtonLayout layout, int margin,
                 int spacing, TXcButtonPaintState state, bool drawMark);
    // The same with an image of the list (when the index is inside it) in
    // place of the glyph bitmap.
    TRect RenderWithImages(TCanvas* canvas, const TRect& rect, const std::string& caption, TButtonLayout layout,
                           int margin, int spacing, TXcButtonPaintState state, bool drawMark, TCustomImageList* images,
                           int imageIndex);

    TNotifyEvent OnChange;

private:
    void HandleBitmapChange();
    // The slot in the shared list of the list image's size holding its grey
    // copy on the face colour, built once per picture.
    int ListImageGreyIndex(TCustomImageList* images, int imageIndex);
    void ReleaseListImage();
    // A colour of the inactive glyph: grey of the same brightness, except
    // the transparent colour and the face colour.
    QRgb GrayColor(QRgb color) const;

    std::unique_ptr<TBitmap> FGlyphBitmap;
    XCCtrlsGlyphs::TGlyphList* FGlyphList = nullptr;
    std::array<int, 5> FIndexes{-1, -1, -1, -1, -1};
    TColor FTransparentColor = clFuchsia;
    int FNumGlyphs = 1;
    // The grey copy of the last list image shown inactive, and the picture
    // it was made from (a new picture makes it anew).
    XCCtrlsGlyphs::TGlyphList* FListImageList = nullptr;
    int FListImageIndex = -1;
    QImage FListImageSource;
};

// The 3-D face of a button: one-pixel frames by pressed state, look (new
// for bsNew and bsAutoDetect) and flatness; answers the rectangle one pixel
// inside the innermost frame.
TRect PaintButtonFrame(TCanvas* canvas, const TRect& rect, bool pressed, TXcButtonStyle style, bool flat);

class TXcSpeedButton : public TGraphicControl {
public:
    explicit TXcSpeedButton(TComponent* owner);
    ~TXcSpeedButton() override;

    TBitmap* GetGlyph() const { return FGlyph->GetGlyph(); }
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const { return FGlyph->GetNumGlyphs(); }
    void SetNumGlyphs(int value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    bool GetDown() const { return FDown; }
    void SetDown(bool value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    bool GetAllowTimer() const { return FAllowTimer; }
    void SetAllowTimer(bool value);
    TPopupMenu* GetDropDownMenu() const { return FDropDownMenu; }
    void SetDropDownMenu(TPopupMenu* value);
    int GetMargin() const { return FMargin; }
    void SetMargin(int value);
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    TXcButtonPaintState GetState() const { return FState; }
    bool GetMouseInControl() const { return FMouseInControl; }
    TXcButtonGlyph* GetButtonGlyph() const { return FGlyph.get(); }

    TXcButtonStyle Style = TXcButtonStyle::bsAutoDetect;
    bool GrayedInactive = true;
    bool MarkDropDown = true;
    bool Transparent = false;
    TXcDropDownMenuPos MenuPosition = dmpBottom;
    uint16_t InitPause = 500;
    uint16_t RepeatInterval = 100;
    TModalResult ModalResult = 0;

    // Where the drop-down menu opens (client coordinates).
    TPoint DropDownPosition() const;
    bool PopupDropDown(const TPoint& point, bool force);

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Paint() override;
    virtual void RenderContent(TCanvas* canvas, const TRect& rect, TXcButtonPaintState state, bool drawMark);
    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void CMMouseEnter(TMessage& message) override;
    void CMMouseLeave(TMessage& message) override;
    void CMEnabledChanged(TMessage& message) override;
    void Dispatch(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    virtual void DoMouseEnter();
    virtual void DoMouseLeave();
    // A grouped button follows the action's Checked; a button without a
    // glyph takes the action's image.
    void ActionChange(TObject* sender, bool checkDefaults) override;

    void NotifyGroup();
    void FinishPress(TMouseButton button, int x, int y);
    void RepeatTick();
    bool FDragging = false;
    bool FMenuTracking = false;

private:
    std::unique_ptr<TXcButtonGlyph> FGlyph;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FFlat = false;
    bool FMouseInControl = false;
    bool FAllowAllUp = false;
    bool FAllowTimer = false;
    TButtonLayout FLayout = TButtonLayout::blGlyphTop;
    int FSpacing = 1;
    int FMargin = -1;
    TPopupMenu* FDropDownMenu = nullptr;
    TTimer* FRepeatTimer = nullptr;
    TXcButtonPaintState FState = bpsUp;
};
