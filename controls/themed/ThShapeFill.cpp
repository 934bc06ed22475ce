/*
 * Keeps the fill settings of a surface and reports changes to them through TThObject's Change. The
 * bitmap and the gradient pass their own changes on through ChildHandler. The list bitmap has no
 * handler, so SetListBitmap by itself reports nothing.
 */
#include "ThShapeFill.h"

std::string FillStyleName(TThFillStyle style) {
    // Indexed by the enumerator's value, so the names must keep the order of TThFillStyle.
    static const char* names[] = {"None", "BrushBitmap", "Brush", "Bitmap", "BitmapList", "Gradient"};
    return names[static_cast<size_t>(style)];
}

TThShapeFill::TThShapeFill(TObject* owner)
    : TThObject(owner), FBitmap(std::make_unique<TBitmap>()), FGradient(std::make_unique<TThGradient>(this)),
      FListBitmap(std::make_unique<TBitmap>()) {
    FBitmap->OnChange = ChildHandler();
    FGradient->OnChange = ChildHandler();
}

TThShapeFill::~TThShapeFill() {
    // Detached first, so that the members' destruction cannot call back into a half-destroyed
    // owner.
    FBitmap->OnChange = nullptr;
    FGradient->OnChange = nullptr;
}

void TThShapeFill::SetStyle(TThFillStyle v) {
    if (v == FStyle) return;
    FStyle = v;
    Change();
}

void TThShapeFill::SetTileMode(TThTileMode v) {
    if (v == FTileMode) return;
    FTileMode = v;
    Change();
}

void TThShapeFill::SetListBitmap(const TBitmap* value) {
    if (value) FListBitmap->Assign(value);
    else FListBitmap = std::make_unique<TBitmap>();
}

void TThShapeFill::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThShapeFill*>(source)) {
        BeginUpdate();
        FBitmap->Assign(src->FBitmap.get());
        SetListBitmap(src->FListBitmap.get());
        FGradient->Assign(src->FGradient.get());
        // Written past the setters, which would each call Change.
        FStyle = src->FStyle;
        FTileMode = src->FTileMode;
        EndUpdate(true);
        return;
    }
    TThObject::Assign(source);
}

std::string TThShapeFill::GetSummaryText() { return "{" + FillStyleName(FStyle) + "}"; }
