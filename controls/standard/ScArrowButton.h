// The arrow button: a windowless push button with a glyph and a caption, and
// a narrow arrow part on its right edge that opens a pop-up menu below the
// button and fires OnDrop. It can stay down in a group and look flat.
#pragma once

#include <array>
#include <string>

#include <QFont>

#include "ScComponent.h"
#include "ScGlyphSlots.h"
#include "gui/Buttons.h"
#include "gui/Menus.h"

class QImage;
class QPainter;

enum class TArrowButtonState : uint8_t { absUp, absDisabled, absDown, absExclusive };

// The glyph machinery of the arrow button; its own classes and cache.
namespace ScArrowButtonGlyphs {

class TGlyphList : public TScSlotImageList {
public:
    using TScSlotImageList::TScSlotImageList;
};

class TGlyphCache : public TScSlotListCache {};

// The process-wide cache of this unit (none until a glyph object needs it).
TGlyphCache* GlyphCache();
bool GlyphCacheExists();

class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    TBitmap* GetGlyph() const { return FGlyphBitmap; }
    // Copies the bitmap; a strip of whole squares sets NumGlyphs (more than
    // four count as one).
    void SetGlyphBitmap(TBitmap* Value);
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int Value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    // Builds (once) the image of State and answers its slot; -1 without a
    // bitmap.
    int BuildStateImage(TArrowButtonState State);
    void ReleaseImages();
    TScSlotImageList* GetGlyphList() const { return FGlyphList; }

    // Where glyph and caption go inside Client.
    void ComputeLayout(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
                       TButtonLayout Layout, int Margin, int Spacing, TPoint& GlyphPos, TRect& TextBounds);
    void Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset, const std::string& Caption,
              TButtonLayout Layout, int Margin, int Spacing, TArrowButtonState State, bool Transparent);
    void DrawGlyph(TCanvas* Canvas, const TPoint& Position, TArrowButtonState State, bool Transparent);
    void DrawCaption(TCanvas* Canvas, const std::string& Caption, const TRect& Bounds, TArrowButtonState State);
    // How many captions were drawn from a kept picture of their pixels.
    static int KeptCaptionPaints();

    TNotifyEvent OnChange;

private:
    void HandleBitmapChange();
    TBitmap* FGlyphBitmap;
    TScSlotImageList* FGlyphList = nullptr;
    std::array<int, 4> FIndexes{-1, -1, -1, -1};
    TColor FTransparentColor = clOlive;
    int FNumGlyphs = 1;
    // The caption's width as last measured, with the font, resolution and
    // text it was measured by.
    struct TCaptionWidth {
        QFont Font;
        int Dpi = 0;
        std::string Caption;
        int Width = 0;
        bool Made = false;
    };
    TCaptionWidth FCaptionWidth;
};

}  // namespace ScArrowButtonGlyphs

class TScArrowButton : public TScGraphicControl {
public:
    explicit TScArrowButton(TComponent* Owner);
    ~TScArrowButton() override;

    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool Value);
    int GetArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int Value);
    int GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int Value);
    bool GetDown() const { return FDown; }
    void SetDown(bool Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    TFont* GetFillFont() const { return FFillFont; }
    void SetFillFont(TFont* Value);
    TBitmap* GetGlyph() const { return FButtonGlyph->GetGlyph(); }
    void SetGlyph(TBitmap* Value);
    int GetNumGlyphs() const { return FButtonGlyph->GetNumGlyphs(); }
    void SetNumGlyphs(int Value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout Value);
    int GetMargin() const { return FMargin; }
    void SetMargin(int Value);
    int GetSpacing() const { return FSpacing; }
    void SetSpacing(int Value);
    bool PressBoth = true;
    TPopupMenu* DropDown = nullptr;
    TNotifyEvent OnDrop;

    TArrowButtonState GetState() const { return FState; }
    bool GetMouseInControl() const { return FMouseInControl; }
    ScArrowButtonGlyphs::TButtonGlyph* GetButtonGlyph() const { return FButtonGlyph; }

    bool HandleDialogChar(uint16_t Key, TShiftState Shift, const std::u16string& KeyText) override;
    void EnabledChanged() override;
    void TextChanged() override;
    void HandleFontChanged() override;
    void MouseEnter(TControl* Control) override;
    void MouseLeave(TControl* Control) override;
    void DispatchHandlers(TMessage& Message) override;

    // The number of arrow buttons alive, and whether their shared pattern
    // bitmap exists.
    static int InstanceCount();
    static bool PatternExists();
    // How many pictures of buttons are kept (raised buttons without a glyph
    // are painted from them).
    static int KeptPictures();

protected:
    void Loaded() override;
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void NotifyGroup();
    void RefreshMouseTracking();
    void DrawArrow(TCanvas* canvas, const TRect& Part, bool Pressed);
    TArrowButtonState PaintedState() const;
    const QImage* KeptPicture(QPainter* painter);
    void PaintFace(TCanvas* canvas);
    int FGroupIndex = 0;
    ScArrowButtonGlyphs::TButtonGlyph* FButtonGlyph;
    bool FDown = false;
    bool FArrowPressed = false;
    int FArrowWidth = 13;
    bool FAllowAllUp = false;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FSpacing = 4;
    TFont* FFillFont;
    int FMargin = -1;
    bool FFlat = false;
    bool FMouseInControl = false;
    TArrowButtonState FState = TArrowButtonState::absUp;
};
