// Flat speed buttons and tool-bar items of the report windows: the speed
// button with its glyph object and the shared image lists of glyph images,
// the tool-bar button, separator and slot panel; the help tool of the
// windows that have a help button.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gui/Buttons.h"
#include "gui/Controls.h"
#include "gui/ExtCtrls.h"
#include "gui/ImgList.h"

// Button states; bsGrey is used only while painting.
enum TrpButtonState : uint8_t { bsUp = 0, bsDisabled = 1, bsDown = 2, bsExclusive = 3, bsGrey = 4 };

// An image list of one picture size whose slots are reused.
class TGlyphList : public TCustomImageList {
public:
    TGlyphList(int width, int height);
    // Puts the image into a free slot, pixels of maskColor transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    void Release(int index);
    int GetUsedCount() const { return FCount; }

private:
    int Allocate();
    std::vector<bool> FUsed;
    int FCount = 0;
};

// The image lists of all glyph objects, one per picture size.
class TGlyphCache : public TObject {
public:
    ~TGlyphCache() override;
    // The most recently added list of that size, else a new one.
    TGlyphList* GetList(int width, int height);
    // Frees the list when it holds no image.
    void ReturnList(TGlyphList* list);
    bool Empty() const { return FLists.empty(); }

private:
    std::vector<TGlyphList*> FLists;
};

// Cuts a strip bitmap into the pictures of the button states and derives the
// disabled and grey pictures.
class TButtonGlyph : public TObject {
public:
    TButtonGlyph();
    ~TButtonGlyph() override;

    TBitmap* GetGlyph() const { return FOriginal; }
    void SetGlyph(TBitmap* value);
    int GetNumGlyphs() const { return FNumGlyphs; }
    void SetNumGlyphs(int value);
    TColor GetTransparentColor() const { return FTransparentColor; }
    // The image-list index of a state's picture, built on first need; -1
    // without a strip.
    int BuildImage(TrpButtonState state);
    // The picture of a state as built (null when none).
    QImage StateImage(TrpButtonState state);
    // Lays out and draws glyph and caption; returns the caption rectangle.
    TRect Draw(TCanvas* canvas, const TRect& client, TrpButtonState state, bool transparent,
               const std::string& caption, TButtonLayout layout, int margin, int spacing);
    // Where glyph and caption go in a client rectangle.
    void CalcLayout(TCanvas* canvas, const TRect& client, const std::string& caption,
                    TButtonLayout layout, int margin, int spacing, TPoint& glyphPos, TRect& textBounds);
    void DrawImage(TCanvas* canvas, int x, int y, TrpButtonState state, bool transparent);
    TNotifyEvent OnChange;

private:
    void Invalidate();
    void GlyphChanged();
    TBitmap* FOriginal;
    TGlyphList* FGlyphList = nullptr;
    int FIndexs[5] = {-1, -1, -1, -1, -1};
    TColor FTransparentColor;
    int FNumGlyphs = 1;
};

class TrpSpeedButton : public TGraphicControl {
public:
    explicit TrpSpeedButton(TComponent* owner);
    ~TrpSpeedButton() override;

    bool GetAllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool value);
    int32_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int32_t value);
    bool GetDown() const { return FDown; }
    void SetDown(bool value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool value);
    TBitmap* GetGlyph() const { return FGlyph->GetGlyph(); }
    void SetGlyph(TBitmap* value);
    bool GetGrayedInactive() const { return FGrayedInactive; }
    void SetGrayedInactive(bool value);
    TButtonLayout GetLayout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    int32_t GetMargin() const { return FMargin; }
    void SetMargin(int32_t value);
    int GetNumGlyphs() const { return FGlyph->GetNumGlyphs(); }
    void SetNumGlyphs(int value);
    int32_t GetSpacing() const { return FSpacing; }
    void SetSpacing(int32_t value);
    TrpButtonState GetState() const { return FState; }
    bool GetMouseInside() const { return FMouseInside; }
    // The state the last paint drew in.
    TrpButtonState GetPaintedState() const { return FPaintedState; }
    // True when the last paint went through the shared off-screen bitmap.
    bool GetPaintedOffscreen() const { return FPaintedOffscreen; }
    TButtonGlyph* GetGlyphObject() const { return FGlyph; }

    // Draws the up or disabled picture at x, y of another canvas.
    void DrawGlyph(TCanvas* canvas, int x, int y, bool enabled);
    void UpdateTracking();
    void Loaded() override;

    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void Dispatch(TMessage& message) override;
    void CMEnabledChanged(TMessage& message) override;
    void CMMouseEnter(TMessage& message) override;
    void CMMouseLeave(TMessage& message) override;
    void CMTextChanged(TMessage& message) override;
    void CMFontChanged(TMessage& message) override;

private:
    void UpdateExclusive();
    bool Inside(int x, int y) const;
    void GlyphChanged(TObject* sender);
    TButtonGlyph* FGlyph;
    TrpButtonState FState = bsUp;
    TrpButtonState FPaintedState = bsUp;
    int32_t FGroupIndex = 0;
    int32_t FMargin = -1;
    int32_t FSpacing = 4;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    bool FAllowAllUp = false;
    bool FDown = false;
    bool FFlat = false;
    bool FGrayedInactive = true;
    bool FMouseInside = false;
    bool FDragging = false;
    bool FWasDisabled = false;
    bool FPaintedOffscreen = false;
};

// The alignment a tool-bar item takes inside a bar held by parent: top in a
// bar whose container is aligned left or right, else left.
void rpDockAlignFor(TControl* item, TWinControl* parent);

class TrpTBButton : public TrpSpeedButton {
public:
    explicit TrpTBButton(TComponent* owner);
    void SetParent(TWinControl* parent) override;
};

class TrpTBSeparator : public TGraphicControl {
public:
    explicit TrpTBSeparator(TComponent* owner);
    bool GetDrawBevel() const { return FDrawBevel; }
    void SetDrawBevel(bool value);
    void SetParent(TWinControl* parent) override;

protected:
    void Paint() override;

private:
    bool FDrawBevel = true;
};

class TrpTBPanel : public TPanel {
public:
    explicit TrpTBPanel(TComponent* owner);
    void SetParent(TWinControl* parent) override;
};

class TForm;
class TCustomEdit;

// A dialog whose edit holds a text for a report file (a condition, a
// format): its OK is refused while the text is longer than the file holds,
// with a message that names it what, and the dialog stays open.
void rpRefuseUnstorableText(TForm* form, const char* what, TCustomEdit* edit);

// A control of the report windows, owned by owner and placed on parent.
template <typename T>
T* rpNewControl(TComponent* owner, TWinControl* parent, const char* name, int left, int top, int width,
                int height)
{
    auto* control = new T(owner);
    if (name && *name) control->SetName(name);
    control->SetParent(parent);
    control->SetBounds(left, top, width, height);
    return control;
}

// The help tool of a window with a help button: started, it shows the help
// cursor and captures the mouse for the window; the window's next press ends
// it and pops up the context help of the control under the press (by its
// tag, unless ContextOf says otherwise), nothing for the help button
// itself. When another window takes the mouse the tool ends unanswered.
class TrpHelpTool {
public:
    TrpHelpTool(TWinControl* window, TControl* button) : FWindow(window), FButton(button) {}
    std::function<intptr_t(const TControl* control)> ContextOf;
    // Runs whenever the tool ends.
    std::function<void()> OnEnd;
    bool GetActive() const { return FActive; }
    void Start();
    void End();
    // The window's mouse press at x, y (client): false when the tool is
    // not active, else true after ending it and showing the help.
    bool MouseDown(int x, int y);
    // Every message of the window, after it was handled.
    void WindowMessage(const TMessage& message);

private:
    TWinControl* FWindow;
    TControl* FButton;
    bool FActive = false;
};
