/*
 * Turns a gradient's settings into a ready list of RGB steps and, on request, a palette made from
 * that list. Each change passes through Rebuild before it is reported, so listeners find steps
 * that fit the new settings. Palettes live in one table shared by all gradients, and each gradient
 * deletes its own.
 */
#include "ThGradient.h"

#include <map>
#include <memory>

#include "controls/themed/ThUtils.h"

namespace {

// Owns the entries of the live palettes. A handle is the address of its entry vector, which stays
// put because the map holds it by pointer.
std::map<HPALETTE, std::unique_ptr<std::vector<TThPaletteEntry>>>& Palettes() {
    static std::map<HPALETTE, std::unique_ptr<std::vector<TThPaletteEntry>>> palettes;
    return palettes;
}

}  // namespace

void BuildGradientColors(TColor start, TColor stop, int steps, bool first, TThColorSteps* list) {
    if (!list || steps <= 0) return;
    if (first) list->clear();
    const int32_t a = ColorToRGB(start), b = ColorToRGB(stop);
    const int sr = GetRValue(a), sg = GetGValue(a), sb = GetBValue(a);
    const int er = GetRValue(b), eg = GetGValue(b), eb = GetBValue(b);
    // Later sections start at 1, so the colour shared with the previous section is not added
    // twice; they add steps - 1 colours.
    for (int i = first ? 0 : 1; i < steps; ++i) {
        const int div = steps - 1;
        // One step is the start colour itself.
        const int r = div ? sr + ThMulDiv(i, er - sr, div) : sr;
        const int g = div ? sg + ThMulDiv(i, eg - sg, div) : sg;
        const int bl = div ? sb + ThMulDiv(i, eb - sb, div) : sb;
        list->push_back(RGB(uint8_t(r), uint8_t(g), uint8_t(bl)));
    }
}

HPALETTE CreateGradientPalette(const TThColorSteps* list) {
    if (!list || list->empty()) return 0;
    auto entries = std::make_unique<std::vector<TThPaletteEntry>>();
    for (int32_t rgb : *list) entries->push_back({GetRValue(rgb), GetGValue(rgb), GetBValue(rgb), 4});
    // The address is taken before the move, which hands over the vector without relocating it.
    const HPALETTE handle = reinterpret_cast<HPALETTE>(entries.get());
    Palettes()[handle] = std::move(entries);
    return handle;
}

bool DeletePalette(HPALETTE palette) { return Palettes().erase(palette) == 1; }

const std::vector<TThPaletteEntry>* PaletteEntries(HPALETTE palette) {
    auto it = Palettes().find(palette);
    return it == Palettes().end() ? nullptr : it->second.get();
}

std::string GradientStyleName(TThGradientStyle style) {
    // Indexed by the enum's value, so the names must stay in the order of TThGradientStyle.
    static const char* names[] = {"Horizontal", "Vertical", "Square", "Elliptic", "TopLeft", "TopRight",
                                  "BottomLeft", "BottomRight", "TopLeftDiagonal", "TopRightDiagonal"};
    return names[static_cast<size_t>(style)];
}

// Builds the steps for the default settings without reporting a change.
TThGradient::TThGradient(TObject* owner) : TThObject(owner) { Rebuild(); }

TThGradient::~TThGradient() {
    if (FPalette) DeletePalette(FPalette);
}

void TThGradient::Rebuild() {
    if (FPalette && DeletePalette(FPalette)) FPalette = 0;
    FColorList.clear();
    if (FTwoColors) {
        BuildGradientColors(FColor, FEndColor, FColorCount, true, &FColorList);
    } else if (FColors.size() >= 2) {
        // The count is shared out by whole division: 16 with three colours gives 5 steps, so the
        // first pair adds 5 and the second 4. More colours than FColorCount gives 0 steps and an
        // empty list, as do fewer than two colours.
        const int steps = FColorCount / int(FColors.size());
        BuildGradientColors(FColors[0], FColors[1], steps, true, &FColorList);
        for (size_t i = 1; i + 1 < FColors.size(); ++i)
            BuildGradientColors(FColors[i], FColors[i + 1], steps, false, &FColorList);
    }
    if (FPaletteRealize) FPalette = CreateGradientPalette(&FColorList);
}

void TThGradient::Change() {
    Rebuild();
    TThObject::Change();
}

void TThGradient::SetColors(const std::vector<TColor>& colors) {
    BeginUpdate();
    FColors = colors;
    EndUpdate(true);
}

void TThGradient::DefineProperties(TFiler* filer) {
    filer->DefineProperty(
        "ColorList",
        [this](TReader* reader) {
            reader->ReadListBegin();
            std::vector<TColor> colors;
            while (!reader->EndOfList()) colors.push_back(static_cast<TColor>(reader->ReadInteger()));
            reader->ReadListEnd();
            SetColors(colors);
        },
        [this](TWriter* writer) {
            writer->WriteListBegin();
            for (TColor c : FColors) writer->WriteInteger(static_cast<int32_t>(c));
            writer->WriteListEnd();
        },
        !FColors.empty());
}

void TThGradient::Assign(const TPersistent* source) {
    if (source == this) return;
    if (auto* src = dynamic_cast<const TThGradient*>(source)) {
        // FColorList and FPalette are not copied, since they are derived from the other fields.
        // Sharing the handle would also let two destructors delete the same palette.
        BeginUpdate();
        FColorCount = src->FColorCount;
        FColor = src->FColor;
        FStyle = src->FStyle;
        FEndColor = src->FEndColor;
        FPaletteRealize = src->FPaletteRealize;
        FTwoColors = src->FTwoColors;
        FColors = src->FColors;
        EndUpdate(true);
        return;
    }
    TThObject::Assign(source);
}

// A gradient with default settings reads "Vertical, Col: 16, 2 col mode".
std::string TThGradient::GetSummaryText() {
    return GradientStyleName(FStyle) + ", Col: " + std::to_string(FColorCount) +
           (FTwoColors ? ", 2 col mode" : ", mult. col mode");
}
