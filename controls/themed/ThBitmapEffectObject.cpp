/*
 * Applies a chain of picture effects to a copied piece of background and can keep the result for
 * later calls. Flags, brightness and the blend settings report through ChildChanged, which also
 * marks the kept result as outdated. ApplyEffects then either draws the kept bitmap or runs the
 * chain again and stores its outcome.
 */
#include "ThBitmapEffectObject.h"

#include <algorithm>

#include "controls/themed/ThGraphics.h"

TThBitmapEffectObject::TThBitmapEffectObject(TObject* owner)
    : TThObject(owner), FAlphaBlend(std::make_unique<TThAlphaObject>(this)) {
    // Changes inside the blend arrive through this handler like changes of the object's own
    // settings; the destructor takes it away before the blend is destroyed.
    FAlphaBlend->OnChange = ChildHandler();
}

TThBitmapEffectObject::~TThBitmapEffectObject() { FAlphaBlend->OnChange = nullptr; }

bool TThBitmapEffectObject::GetFlag(int index) const {
    switch (index) {
        case 0: return FFlipVertical;
        case 1: return FFlipHorizontal;
        case 2: return FGrayScale;
        case 3: return FInvert;
        // Any index other than 0 to 3 means the buffered flag, here and in SetFlag.
        default: return FBuffered;
    }
}

void TThBitmapEffectObject::SetFlag(int index, bool value) {
    if (GetFlag(index) == value) return;
    switch (index) {
        case 0: FFlipVertical = value; break;
        case 1: FFlipHorizontal = value; break;
        case 2: FGrayScale = value; break;
        case 3: FInvert = value; break;
        default:
            FBuffered = value;
            // The new bitmap is still empty, so it must not pass for a finished result until
            // ApplyEffects has filled it.
            FBufferValid = false;
            if (value) FBuffer = std::make_unique<TBitmap>();
            else FBuffer.reset();
            break;
    }
    ChildChanged(this);
}

void TThBitmapEffectObject::SetBrightness(TThBrightness value) {
    // Clamping before the comparison means that 300 counts as 255, and is no change if the
    // brightness is 255 already.
    value = std::clamp<TThBrightness>(value, -255, 255);
    if (value == FBrightness) return;
    FBrightness = value;
    ChildChanged(this);
}

void TThBitmapEffectObject::ChildChanged(TObject* sender) {
    TThObject::ChildChanged(sender);
    InvalidateBuffer();
}

bool TThBitmapEffectObject::IsEffectActive() const {
    // A fill whose strength is exactly 1 does not count as an effect here, because
    // FAlphaBlend->IsActive excludes it.
    return FFlipVertical || FFlipHorizontal || FGrayScale || FInvert || FAlphaBlend->IsActive() ||
           FBrightness != 0;
}

void TThBitmapEffectObject::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThBitmapEffectObject*>(source)) {
        FFlipVertical = src->FFlipVertical;
        FFlipHorizontal = src->FFlipHorizontal;
        FGrayScale = src->FGrayScale;
        FInvert = src->FInvert;
        FBrightness = src->FBrightness;
        // Goes through SetFlag because the bitmap has to be created or freed together with the
        // flag. The picture in the source's buffer is not taken over.
        SetFlag(4, src->FBuffered);
        FAlphaBlend->Assign(src->FAlphaBlend.get());
        return;
    }
    TThObject::Assign(source);
}

std::string TThBitmapEffectObject::GetSummaryText() {
    std::string s;
    // Joins the names of the active effects with commas; a vertical flip with grey gives
    // "{FV,GS}".
    auto add = [&s](bool on, const char* name) {
        if (!on) return;
        if (!s.empty()) s += ",";
        s += name;
    };
    add(FAlphaBlend->GetFillObject()->GetStyle() != TThFillStyle::sfNone, "alpha");
    add(FFlipVertical, "FV");
    add(FFlipHorizontal, "FH");
    add(FGrayScale, "GS");
    add(FInvert, "INV");
    add(FBrightness != 0, "B");
    return "{" + (s.empty() ? std::string("Disabled") : s) + "}";
}

void TThBitmapEffectObject::ApplyEffects(TBitmap* source, const TRect& sourceRect, const TRect& targetRect,
                                         TBitmap* target) {
    if (!source || !target) return;
    // The source and both rectangles are not looked at on this path. A caller whose background,
    // position or size has changed must call InvalidateBuffer first, or the old picture is drawn.
    if (FBuffered && FBufferValid && FBuffer) {
        target->GetCanvas()->Draw(0, 0, FBuffer.get());
        return;
    }
    const int w = sourceRect.Width(), h = sourceRect.Height();
    target->GetCanvas()->CopyRect(Rect(0, 0, w, h), source->GetCanvas(), sourceRect);
    const TPoint at = targetRect.TopLeft();
    // The flips mirror the picture that was copied, not the margin around it.
    TRect picture;
    // For a source of 100 by 20 and a target rectangle of 102 by 22 at the origin, this gives 100
    // by 20. Flipping the full target rectangle would move the two extra pixels into the picture.
    IntersectRect(picture, targetRect, Rect(0, 0, w, h));
    if (FFlipVertical) ApplyFlipVertical(target, picture, target, picture.TopLeft());
    if (FFlipHorizontal) ApplyFlipHorizontal(target, picture, target, picture.TopLeft());
    // Each step works in place on the outcome of the step before, so the order is part of the
    // result: the brightness, for example, acts on colours that are already inverted.
    if (FGrayScale) ApplyGrayScale(target, targetRect, target, at);
    if (FInvert) ApplyInvert(target, targetRect, target, at);
    if (FBrightness != 0) ApplyBrightness(target, targetRect, target, FBrightness, at);
    if (FAlphaBlend->GetFillObject()->GetStyle() != TThFillStyle::sfNone) {
        TBitmap fill;
        fill.SetPixelFormat(TPixelFormat::pf24bit);
        // The fill has the same two spare pixels each way that the target must have, so a 100 by
        // 20 source gets a fill of 102 by 22.
        fill.SetSize(w + 2, h + 2);
        FillWithObject(FAlphaBlend->GetFillObject(), fill.GetCanvas(), fill.GetCanvas()->GetClipRect(), clWhite);
        fill.SetPixelFormat(TPixelFormat::pf24bit);
        BlendBitmaps(target, &fill, targetRect, at, FAlphaBlend->GetStrength(), target, at);
    }
    // Stored only after the whole chain has run, and sized to the target, so that the early path
    // above can draw it in one go.
    if (FBuffered && !FBufferValid && FBuffer) {
        FBuffer->SetSize(target->GetWidth(), target->GetHeight());
        FBuffer->GetCanvas()->Draw(0, 0, target);
        FBufferValid = true;
    }
}
