/*
 * Gives a push button a kind and a picture. Setting a kind writes the caption, the modal result
 * and the default and cancel roles in one go, while a change inside the glyph bitmap returns
 * through its OnChange, which works out the number of pictures and rebuilds the Qt icon. Kind,
 * glyph, count and layout live in the object, so they can be set before there is a widget;
 * InitWidget applies the layout and the glyph once it is made.
 */
#include "gui/Buttons.h"

#include <algorithm>

#include <QIcon>
#include <QPixmap>
#include <QPushButton>

#include "gui/Forms.h"
#include "gui/QtSupport.h"

namespace {

struct TKindInfo {
    const char* Caption;
    TModalResult Result;
    bool Default;
    bool Cancel;
};

// The two flags are the default and the cancel role. bkClose carries mrNone because Click closes
// the form itself.
TKindInfo KindInfo(TBitBtnKind kind) {
    switch (kind) {
        case TBitBtnKind::bkOK: return {"OK", mrOk, true, false};
        case TBitBtnKind::bkCancel: return {"Cancelar", mrCancel, false, true};
        case TBitBtnKind::bkHelp: return {"&Ajuda", mrNone, false, false};
        case TBitBtnKind::bkYes: return {"&Sim", mrYes, true, false};
        case TBitBtnKind::bkNo: return {"&Não", mrNo, false, true};
        case TBitBtnKind::bkClose: return {"&Fechar", mrNone, false, false};
        case TBitBtnKind::bkAbort: return {"Abortar", mrAbort, false, true};
        case TBitBtnKind::bkRetry: return {"&Repetir", mrRetry, false, false};
        case TBitBtnKind::bkIgnore: return {"&Ignorar", mrIgnore, false, false};
        case TBitBtnKind::bkAll: return {"&Todos", mrAll, true, false};
        default: return {"", mrNone, false, false};
    }
}

// One picture of a glyph strip, its transparent colour made see-through.
QPixmap GlyphPart(const QImage& strip, int count, int index) {
    // Whole division: a strip 33 wide with 2 pictures gives 16 each, and the last column is
    // dropped.
    const int width = strip.width() / count;
    QImage part = strip.copy(index * width, 0, width, strip.height()).convertToFormat(QImage::Format_ARGB32);
    // The key is read from the whole strip, so every picture loses the same colour. Alpha is
    // masked off here and in the comparison.
    const QRgb key = strip.pixel(0, strip.height() - 1) & 0x00FFFFFF;
    for (int y = 0; y < part.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key) line[x] = 0;
    }
    return QPixmap::fromImage(part);
}

}  // namespace

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner), FGlyph(new TBitmap) {
    FGlyph->OnChange = [this](TObject*) {
        // A strip as wide as a whole number of squares holds that many pictures.
        const int w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
        // 32 x 16 gives 2 pictures. 40 x 16 is no whole number of squares and 80 x 16 would be 5,
        // so both keep the earlier count.
        if (h > 0 && w % h == 0 && w / h >= 1 && w / h <= 4) FNumGlyphs = w / h;
        ApplyGlyph();
    };
}

TBitBtn::~TBitBtn() {
    // Unhooked first, so that nothing in the bitmap's end calls into a button being destroyed.
    FGlyph->OnChange = nullptr;
    delete FGlyph;
}

void TBitBtn::SetKind(TBitBtnKind value) {
    FKind = value;
    if (value == TBitBtnKind::bkCustom) return;
    const TKindInfo info = KindInfo(value);
    SetCaption(info.Caption);
    ModalResult = info.Result;
    SetDefault(info.Default);
    Cancel = info.Cancel;
}

void TBitBtn::SetNumGlyphs(int value) {
    FNumGlyphs = std::clamp(value, 1, 4);
    ApplyGlyph();
}

void TBitBtn::SetLayout(TButtonLayout value) {
    FLayout = value;
    // Qt puts the icon at the leading side, so a right-to-left direction moves it to the right.
    if (FWidget)
        FWidget->setLayoutDirection(value == TButtonLayout::blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::InitWidget() {
    TButton::InitWidget();
    SetLayout(FLayout);
    ApplyGlyph();
}

void TBitBtn::ApplyGlyph() {
    auto* button = qobject_cast<QPushButton*>(FWidget);
    if (!button) return;
    if (FGlyph->GetEmpty()) {
        button->setIcon(QIcon());
        return;
    }
    const QImage& strip = FGlyph->Image();
    QIcon icon(GlyphPart(strip, FNumGlyphs, 0));
    // Pictures three and four are not shown, but they still count when the strip is divided.
    if (FNumGlyphs >= 2) icon.addPixmap(GlyphPart(strip, FNumGlyphs, 1), QIcon::Disabled);
    button->setIcon(icon);
    button->setIconSize(QSize(strip.width() / FNumGlyphs, strip.height()));
}

void TBitBtn::Click() {
    // A close button closes its form.
    if (FKind == TBitBtnKind::bkClose) {
        if (TCustomForm* form = GetParentForm(this)) {
            // The form closes before OnClick runs, and TButton::Click is left out. Without a
            // parent form the click takes the usual way.
            form->Close();
            if (OnClick) OnClick(this);
            return;
        }
    }
    TButton::Click();
}
