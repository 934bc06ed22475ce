// Effects on the background a transparent control shows: flips, grey,
// inversion, brightness and a blend with a fill, with an optional buffer of
// the result.
#pragma once

#include <memory>

#include "controls/themed/ThAlphaObject.h"

class TThBitmapEffectObject : public TThObject {
public:
    explicit TThBitmapEffectObject(TObject* owner);
    ~TThBitmapEffectObject() override;
    void Assign(const TPersistent* source) override;
    // Every change of a setting or of the blend invalidates the buffer.
    void ChildChanged(TObject* sender) override;
    std::string GetSummaryText() override;

    TThAlphaObject* GetAlphaBlend() const { return FAlphaBlend.get(); }
    void SetAlphaBlend(const TThAlphaObject* value) { FAlphaBlend->Assign(value); }
    // 0 FlipVertical, 1 FlipHorizontal, 2 GrayScale, 3 Invert, 4 Buffered.
    bool GetFlag(int index) const;
    void SetFlag(int index, bool value);
    bool GetFlipVertical() const { return FFlipVertical; }
    void SetFlipVertical(bool v) { SetFlag(0, v); }
    bool GetFlipHorizontal() const { return FFlipHorizontal; }
    void SetFlipHorizontal(bool v) { SetFlag(1, v); }
    bool GetGrayScale() const { return FGrayScale; }
    void SetGrayScale(bool v) { SetFlag(2, v); }
    bool GetInvert() const { return FInvert; }
    void SetInvert(bool v) { SetFlag(3, v); }
    bool GetBuffered() const { return FBuffered; }
    void SetBuffered(bool v) { SetFlag(4, v); }
    TThBrightness GetBrightness() const { return FBrightness; }
    void SetBrightness(TThBrightness value);

    void InvalidateBuffer() { FBufferValid = false; }
    bool IsBufferValid() const { return FBufferValid; }
    TBitmap* GetBuffer() const { return FBuffer.get(); }
    bool IsEffectActive() const;
    // Copies sourceRect of source to target at (0, 0) and applies the
    // effects on targetRect of target (a 24-bit bitmap at least two pixels
    // larger than sourceRect each way); the flips mirror exactly the copied
    // picture. A valid buffer is drawn instead.
    void ApplyEffects(TBitmap* source, const TRect& sourceRect, const TRect& targetRect, TBitmap* target);

private:
    std::unique_ptr<TThAlphaObject> FAlphaBlend;
    bool FBufferValid = false;
    bool FInvert = false, FBuffered = false, FGrayScale = false, FFlipVertical = false, FFlipHorizontal = false;
    std::unique_ptr<TBitmap> FBuffer;
    TThBrightness FBrightness = 0;
};
