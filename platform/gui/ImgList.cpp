/*
 * Stores pictures of one size as ARGB images, cutting wider bitmaps into cells, and shows one of
 * them under the mouse during a drag. Changes to the pictures end in Changed, which tells the
 * registered callers first and OnChange last. For a drag, SetDragImage picks the picture,
 * BeginDrag or DragLock starts it, DragMove follows the mouse and EndDrag hides it. These share
 * the window, position and hot spot that Place turns into a screen position.
 */
#include "gui/ImgList.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "gui/Controls.h"

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

void TCustomImageList::Changed() {
    // Walks a copy, so a callback may register or unregister without upsetting the loop; its
    // change counts from the next call of Changed.
    for (const auto& [key, notify] : std::vector<std::pair<const void*, TNotifyEvent>>(FLinks))
        if (notify) notify(this);
    if (OnChange) OnChange(this);
}

void TCustomImageList::SetWidth(int value) {
    // Refusing values below 1 keeps the division in Split valid. Stored pictures have the old
    // size, so a new width drops them; an empty list changes width without telling anyone.
    if (value == FWidth || value <= 0) return;
    FWidth = value;
    Clear();
}

void TCustomImageList::SetHeight(int value) {
    if (value == FHeight || value <= 0) return;
    FHeight = value;
    Clear();
}

std::vector<QImage> TCustomImageList::Split(const QImage& image) const {
    std::vector<QImage> parts;
    if (image.isNull()) return parts;
    // With a width of 16, a 50 pixel strip gives 3 pictures and its last 2 columns are dropped; a
    // 10 pixel image gives one, transparent on the right.
    const int count = std::max(1, image.width() / FWidth);
    for (int i = 0; i < count; ++i) {
        QImage part(FWidth, FHeight, QImage::Format_ARGB32);
        part.fill(Qt::transparent);
        QPainter painter(&part);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // Rows beyond FHeight are cut off, and a shorter image leaves the bottom transparent.
        painter.drawImage(0, 0, image, i * FWidth, 0, FWidth, std::min(FHeight, image.height()));
        painter.end();
        parts.push_back(part);
    }
    return parts;
}

namespace {

// Clears the pixels whose mask is light: a grey of 128 clears, 127 keeps. Pixels outside a smaller
// mask stay as they are.
QImage WithMask(const QImage& image, const QImage& mask) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull()) return result;
    const QImage m = mask.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < result.height() && y < m.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const auto* bits = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        for (int x = 0; x < result.width() && x < m.width(); ++x)
            if (qGray(bits[x]) > 127) line[x] = 0;
    }
    return result;
}

QImage WithoutColor(const QImage& image, QRgb key) {
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    // Alpha is left out of the comparison, so 0xFFFF00FF as key also matches a half transparent
    // pixel of that colour.
    key &= 0x00FFFFFF;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == key) line[x] = 0;
    }
    return result;
}

}  // namespace

int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
    const int index = GetCount();
    Insert(index, image, mask);
    return index;
}

void TCustomImageList::Insert(int index, TBitmap* image, TBitmap* mask) {
    if (!image || image->GetEmpty()) return;
    // With 3 pictures, index 9 appends and -2 puts the new ones first.
    index = std::clamp(index, 0, GetCount());
    // The mask is applied to the whole strip before the split, so it must be laid out like the
    // image.
    const QImage combined = WithMask(image->Image(), mask ? mask->Image() : QImage());
    const std::vector<QImage> parts = Split(combined);
    FImages.insert(FImages.begin() + index, parts.begin(), parts.end());
    Changed();
}

int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
    if (!image || image->GetEmpty()) return -1;
    const QImage& source = image->Image();
    // One key serves the whole strip: the corner pixel is read before the split, not per picture.
    const QRgb key = maskColor == clDefault ? source.pixel(0, source.height() - 1) : ToQColor(maskColor).rgb();
    const int index = GetCount();
    const std::vector<QImage> parts = Split(WithoutColor(source, key));
    FImages.insert(FImages.end(), parts.begin(), parts.end());
    Changed();
    return index;
}

int TCustomImageList::AddIcon(TIcon* icon) {
    if (!icon || icon->GetEmpty()) return -1;
    // Stretches the icon to the list's size without keeping its proportions.
    FImages.push_back(icon->ToImage().scaled(FWidth, FHeight).convertToFormat(QImage::Format_ARGB32));
    Changed();
    return GetCount() - 1;
}

void TCustomImageList::Replace(int index, TBitmap* image, TBitmap* mask) {
    if (index < 0 || index >= GetCount()) throw EInvalidOperation(Format("Índice de imagem inválido (%d)", index));
    const std::vector<QImage> parts = Split(WithMask(image->Image(), mask ? mask->Image() : QImage()));
    if (parts.empty()) return;
    // Just the first picture of a strip is used; the count stays the same.
    FImages[static_cast<size_t>(index)] = parts.front();
    Changed();
}

void TCustomImageList::Delete(int index) {
    if (index < 0 || index >= GetCount()) throw EInvalidOperation(Format("Índice de imagem inválido (%d)", index));
    FImages.erase(FImages.begin() + index);
    Changed();
}

void TCustomImageList::Clear() {
    if (FImages.empty()) return;
    FImages.clear();
    Changed();
}

QImage TCustomImageList::Image(int index) const {
    if (index < 0 || index >= GetCount()) return {};
    return FImages[static_cast<size_t>(index)];
}

void TCustomImageList::GetBitmap(int index, TBitmap* image) const {
    if (!image) return;
    QImage picture = Image(index);
    if (picture.isNull()) return;
    // RGB32 carries no alpha, so the picture is blended over BkColor, or white when that is
    // clNone. An index out of range leaves the target untouched.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(BkColor == clNone ? Qt::white : ToQColor(BkColor));
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    image->SetImage(flat);
}

void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const {
    const QImage picture = Image(index);
    QPainter* painter = canvas ? canvas->GetHandle() : nullptr;
    if (!painter || picture.isNull()) return;
    // Saving and restoring keeps the mode and the opacity of disabled pictures from leaking into
    // later drawing on this canvas.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!enabled) painter->setOpacity(0.4);
    painter->drawImage(x, y, picture);
    painter->restore();
}

void TCustomImageList::RegisterChanges(const void* key, TNotifyEvent onChange) {
    // Keeps one link per key; registering again replaces the callback and moves it to the end of
    // the calling order.
    UnRegisterChanges(key);
    FLinks.emplace_back(key, std::move(onChange));
}

void TCustomImageList::UnRegisterChanges(const void* key) {
    FLinks.erase(std::remove_if(FLinks.begin(), FLinks.end(), [key](const auto& link) { return link.first == key; }),
                 FLinks.end());
}

// ---------------------------------------------------------------------------
// TDragImageList

TDragImageList::~TDragImageList() { delete FWidget; }

bool TDragImageList::SetDragImage(int index, int hotSpotX, int hotSpotY) {
    if (index < 0 || index >= GetCount()) return false;
    FIndex = index;
    FHotSpot = {hotSpotX, hotSpotY};
    if (FDragging) Place();
    return true;
}

bool TDragImageList::BeginDrag(HWND window, int x, int y) {
    // The index is checked again because the list may have shrunk since SetDragImage. Place needs
    // a known control to convert positions.
    if (FIndex < 0 || FIndex >= GetCount() || !TWinControl::FindControl(window)) return false;
    FDragging = true;
    FShown = true;
    FWindow = window;
    FPos = {x, y};
    if (!FWidget) {
        // Made once without a parent and reused by later drags; the destructor deletes it. Mouse
        // input passes through to the windows below.
        auto* label = new QLabel;
        label->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                              Qt::WindowDoesNotAcceptFocus);
        label->setAttribute(Qt::WA_ShowWithoutActivating);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        FWidget = label;
    }
    static_cast<QLabel*>(FWidget)->setPixmap(QPixmap::fromImage(Image(FIndex)));
    FWidget->resize(GetWidth(), GetHeight());
    Place();
    return true;
}

// Starts a drag, or moves a running one to another window; x and y are then in that window's
// client coordinates.
bool TDragImageList::DragLock(HWND window, int x, int y) {
    if (!FDragging) return BeginDrag(window, x, y);
    if (!TWinControl::FindControl(window)) return false;
    FWindow = window;
    return DragMove(x, y);
}

void TDragImageList::DragUnlock() {}

bool TDragImageList::DragMove(int x, int y) {
    if (!FDragging) return false;
    FPos = {x, y};
    Place();
    return true;
}

bool TDragImageList::EndDrag() {
    if (!FDragging) return false;
    // The picture index and hot spot survive, so BeginDrag can start again without SetDragImage.
    FDragging = false;
    FWindow = nullptr;
    if (FWidget) FWidget->hide();
    return true;
}

void TDragImageList::ShowDragImage() {
    FShown = true;
    Place();
}

void TDragImageList::HideDragImage() {
    // The drag goes on while hidden: DragMove still updates the position, and ShowDragImage brings
    // the picture back there.
    FShown = false;
    if (FWidget) FWidget->hide();
}

void TDragImageList::Place() {
    if (!FWidget || !FDragging) return;
    // Looked up on every call, as the window may have gone during the drag.
    TWinControl* control = TWinControl::FindControl(FWindow);
    if (!control) {
        FWidget->hide();
        return;
    }
    // Position 50, 40 with hot spot 8, 8 puts the top left corner at client 42, 32, which is then
    // converted to the screen.
    const TPoint at = control->ClientToScreen({FPos.X - FHotSpot.X, FPos.Y - FHotSpot.Y});
    FWidget->move(at.X, at.Y);
    FWidget->setVisible(FShown);
}
