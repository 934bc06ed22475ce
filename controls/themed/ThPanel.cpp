/*
 * Serves pieces of a panel's background: DrawBackArea copies the wanted area from the back bitmap,
 * either as it is or with effects applied. GetBackOffset translates client points into that
 * bitmap. Resizing invalidates the effect buffer, and moving a transparent panel updates its back.
 */
#include "ThPanel.h"

#include "controls/themed/ThUtils.h"

std::vector<std::string> TThCustomPanel::GetClassChain() {
    return ClassChainOver("TThCustomPanel", TThCustomControl::GetClassChain());
}

TThCustomPanel::TThCustomPanel(TComponent* owner) : TThCustomControl(owner) {
    ControlStyle.Include(TControlStyleFlag::csAcceptsControls);
    ControlStyle.Include(TControlStyleFlag::csReplicatable);
}

TBitmap* TThCustomPanel::GetBackBitmap() {
    TBitmap* back = TThCustomControl::GetBackBitmap();
    if (back && GetStateBackFX()->IsEffectActive()) back->SetPixelFormat(TPixelFormat::pf24bit);
    return back;
}

void TThCustomPanel::GetBackOffset(const TPoint& point, TPoint& result) {
    if (!IsBackAvailable()) {
        result = point;
        return;
    }
    TPoint origin;
    GetBackOrigin(this, Point(0, 0), origin);
    // Half the difference between outer and client size counts as the border on each side: width
    // 104 with client width 100 shifts X by 2.
    result = Point(origin.X + point.X + (GetWidth() - GetClientWidth()) / 2,
                   origin.Y + point.Y + (GetHeight() - GetClientHeight()) / 2);
}

bool TThCustomPanel::DrawBackArea(TCanvas* canvas, const TRect& rect, uint32_t, const TPoint& offset) {
    if (IsLoading() || IsDestroying()) return false;
    TBitmap* back = GetBackBitmap();
    if (!back) return false;
    TPoint o;
    GetBackOffset(Point(0, 0), o);
    TThBitmapEffectObject* fx = GetStateBackFX();
    TRect source = rect;
    if (!fx->IsEffectActive()) {
        OffsetRect(source, offset.X + o.X, offset.Y + o.Y);
        canvas->CopyRect(rect, back->GetCanvas(), source);
        return true;
    }
    // The effect image starts at the client origin, so o is not added here; ApplyEffects gets it
    // as the place to read from in back.
    OffsetRect(source, offset.X, offset.Y);
    if (fx->IsBufferValid() && fx->GetBuffer()) {
        canvas->CopyRect(rect, fx->GetBuffer()->GetCanvas(), source);
        return true;
    }
    // Without a valid buffer the effects are worked out again on each call, since scratch is not
    // kept.
    TBitmap scratch;
    scratch.SetPixelFormat(TPixelFormat::pf24bit);
    scratch.SetSize(GetClientWidth() + 2, GetClientHeight() + 2);
    back->SetPixelFormat(TPixelFormat::pf24bit);
    fx->ApplyEffects(back, Bounds(o.X, o.Y, GetClientWidth(), GetClientHeight()),
                     Rect(0, 0, scratch.GetWidth(), scratch.GetHeight()), &scratch);
    canvas->CopyRect(rect, scratch.GetCanvas(), source);
    return true;
}

void TThCustomPanel::WMSize(TMessage& m) {
    TThCustomControl::WMSize(m);
    GetStateBackFX()->InvalidateBuffer();
}

void TThCustomPanel::WMMove(TMessage& m) {
    TThCustomControl::WMMove(m);
    if (IsTransparentActive()) UpdateBack();
}
