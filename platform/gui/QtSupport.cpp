#include "gui/QtSupport.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPaintEngine>
#include <QPushButton>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <unordered_map>
#include <vector>

#include "gui/Graphics.h"
#include "gui/ShapedText.h"

namespace {

// The application's style with a cache of what it draws most: the panels
// of line edits and scroll bars, push buttons, and the items and empty area
// of menu bars (a window's menu bar is painted again whenever the window is
// resized). A picture is kept per complete description (the option's every
// field the drawing reads, its size and palette, and where it writes text
// the painter's font) and per the colours of the pixels under it that the
// drawing blends with rather than covers (its smoothed corners, what it
// leaves alone); other pixels do not depend on what was there. Drawn where
// the picture gives the same pixels: by the widget's own painter (or an
// unclipped new painter on an image, as a picture of the widget is made),
// over its whole rectangle or, for a menu bar item, over the item's
// rectangle with the painter clipped within it (either way nothing drawn
// past the rectangle can show), on an image of 32-bit pixels without
// alpha, shifted by whole pixels, opaque painting.
class TCachingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelLineEdit && qobject_cast<const QLineEdit*>(widget)) {
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                TKey key = Key(1, *option);
                Add(key, frame->lineWidth, frame->midLineWidth, static_cast<int>(frame->features),
                    static_cast<int>(frame->frameShape));
                QStyleOptionFrame moved(*frame);
                moved.rect.moveTo(0, 0);
                if (DrawCached(key, *option, painter, widget, [&](QPainter* p) {
                        baseStyle()->drawPrimitive(element, &moved, p, widget);
                    }))
                    return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if ((element == CE_MenuBarItem || element == CE_MenuBarEmptyArea) && painter &&
            qobject_cast<const QMenuBar*>(widget)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
                item && item->icon.isNull()) {
                TKey key = TextKey(3, *option, *painter);
                Add(key, element, static_cast<int>(item->menuItemType), static_cast<int>(item->checkType),
                    item->checked ? 1 : 0, item->menuHasCheckableItems ? 1 : 0, item->menuRect.width(),
                    item->menuRect.height(), item->maxIconWidth, item->reservedShortcutWidth);
                AddText(key, item->text);
                Add(key, FontId(item->font));
                QStyleOptionMenuItem moved(*item);
                moved.rect.moveTo(0, 0);
                if (DrawCached(key, *option, painter, widget, TextDrawing(element, moved, *painter, widget),
                               element == CE_MenuBarItem))
                    return;
            }
        }
        if (element == CE_PushButton && painter && qobject_cast<const QPushButton*>(widget)) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button && button->icon.isNull()) {
                TKey key = TextKey(4, *option, *painter);
                Add(key, static_cast<int>(button->features), button->iconSize.width(), button->iconSize.height());
                AddText(key, button->text);
                QStyleOptionButton moved(*button);
                moved.rect.moveTo(0, 0);
                if (DrawCached(key, *option, painter, widget, TextDrawing(element, moved, *painter, widget)))
                    return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_ScrollBar && qobject_cast<const QScrollBar*>(widget) &&
            !baseStyle()->styleHint(SH_ScrollBar_Transient, option, widget)) {
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                TKey key = Key(2, *option);
                Add(key, static_cast<int>(slider->subControls), static_cast<int>(slider->activeSubControls),
                    static_cast<int>(slider->orientation), slider->minimum, slider->maximum, slider->sliderPosition,
                    slider->sliderValue, slider->singleStep, slider->pageStep, slider->upsideDown ? 1 : 0,
                    static_cast<int>(slider->tickPosition), slider->tickInterval, slider->dialWrapping ? 1 : 0,
                    slider->notchTarget, static_cast<int>(slider->keyboardModifiers));
                QStyleOptionSlider moved(*slider);
                moved.rect.moveTo(0, 0);
                if (DrawCached(key, *option, painter, widget, [&](QPainter* p) {
                        baseStyle()->drawComplexControl(control, &moved, p, widget);
                    }))
                    return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    using TKey = std::vector<qint64>;

    static void Add(TKey&) {}
    template <typename... T>
    static void Add(TKey& key, qint64 value, T... rest) {
        key.push_back(value);
        Add(key, rest...);
    }

    // A text by its length and its UTF-16 units, four to a number.
    static void AddText(TKey& key, const QString& text) {
        key.push_back(text.size());
        for (qsizetype i = 0; i < text.size(); i += 4) {
            qint64 units = 0;
            for (qsizetype j = i; j < std::min(text.size(), i + 4); ++j)
                units = units << 16 | text.at(j).unicode();
            key.push_back(units);
        }
    }

    // The key of a drawing that writes text: besides the option, the
    // painter's font, direction and hints, which the text is drawn with.
    TKey TextKey(int kind, const QStyleOption& option, const QPainter& painter) const {
        TKey key = Key(kind, option);
        Add(key, static_cast<int>(painter.layoutDirection()), static_cast<qint64>(painter.renderHints()),
            FontId(painter.font()));
        return key;
    }

    // A font by a number of its own: equal fonts (QFont's ==, which
    // compares every property the font is described and drawn by) get the
    // same number, and a number is never given to another font, so the key
    // need not carry the font's description, which is costly to write out.
    qint64 FontId(const QFont& font) const {
        for (auto it = FFontIds.rbegin(); it != FFontIds.rend(); ++it)
            if (it->first == font) return it->second;
        if (FFontIds.size() >= MaxFonts) FFontIds.pop_front();
        FFontIds.emplace_back(font, ++FLastFontId);
        return FLastFontId;
    }

    // Draws element with option (at the origin) on a picture's painter set
    // up as painter is for text.
    std::function<void(QPainter*)> TextDrawing(ControlElement element, const QStyleOption& option,
                                               const QPainter& painter, const QWidget* widget) const {
        return [this, element, &option, &painter, widget](QPainter* p) {
            p->setFont(painter.font());
            p->setLayoutDirection(painter.layoutDirection());
            p->setRenderHints(painter.renderHints());
            baseStyle()->drawControl(element, &option, p, widget);
        };
    }

    TKey Key(int kind, const QStyleOption& option) const {
        TKey key;
        // The option, the palette, and room for what the caller adds.
        key.reserve(PaletteAt + 24);
        Add(key, kind, option.type, option.version, option.rect.width(), option.rect.height(),
            static_cast<qint64>(option.state), static_cast<int>(option.direction),
            static_cast<qint64>(option.palette.currentColorGroup()));
        key.push_back(PaletteColourId(option.palette));
        return key;
    }

    struct TVariant {
        std::vector<QRgb> Under;   // the pixels under the blended places
        QImage Picture;
    };
    struct TEntry {
        TKey Key;
        QImage Covered;               // drawn once on black
        std::vector<QPoint> Blended;  // the places that depend on what is under them
        std::deque<TVariant> Variants;
    };

    static constexpr int MaxPixels = 1 << 18;
    static constexpr size_t MaxEntries = 48;
    static constexpr size_t MaxVariants = 4;
    // Pictures held in all (16 MB of pixels): the oldest entries go first.
    static constexpr qint64 MaxHeldPixels = 1 << 22;

    // Draws the picture for key over option's rectangle; false where it
    // would not give the drawing's own pixels.
    // clipped: the rectangle may be a part of the widget where the painter
    // is clipped within it.
    bool DrawCached(const TKey& key, const QStyleOption& option, QPainter* painter, const QWidget* widget,
                    const std::function<void(QPainter*)>& draw, bool clipped = false) const {
        const QRect r = option.rect;
        if (!painter || !widget || r.isEmpty() || static_cast<qint64>(r.width()) * r.height() > MaxPixels) return false;
        // The widget's own painter, or one on an image (a picture of the
        // widget made away from the screen) that nothing clips and that
        // draws as a new painter does.
        if (painter->device() != static_cast<const QPaintDevice*>(widget) &&
            (!painter->device() || painter->device()->devType() != QInternal::Image || painter->hasClipping() ||
             painter->renderHints() != DefaultHints()))
            return false;
        // A palette with patterns: they are laid from the painter's origin,
        // so a part of the widget would not get the same pixels.
        if (clipped && key.size() > PaletteAt && key[PaletteAt] < 0) return false;
        if (r != widget->rect() &&
            !(clipped && painter->hasClipping() && r.contains(painter->clipBoundingRect().toAlignedRect())))
            return false;
        if (painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
            return false;
        QPoint shift;
        const QImage* image = PainterRgb32Image(painter, shift);
        if (!image) return false;
        shift += r.topLeft();

        TEntry* entry = nullptr;
        for (TEntry& e : FEntries)
            if (e.Key == key) {
                entry = &e;
                break;
            }
        if (!entry) {
            QImage black(r.size(), QImage::Format_RGB32), white(r.size(), QImage::Format_RGB32);
            black.fill(Qt::black);
            white.fill(Qt::white);
            for (QImage* canvas : {&black, &white}) {
                QPainter p(canvas);
                draw(&p);
            }
            TEntry made{key, black, {}, {}};
            for (int y = 0; y < r.height(); ++y) {
                const auto* b = reinterpret_cast<const QRgb*>(black.constScanLine(y));
                const auto* w = reinterpret_cast<const QRgb*>(white.constScanLine(y));
                for (int x = 0; x < r.width(); ++x)
                    if (b[x] != w[x]) made.Blended.emplace_back(x, y);
            }
            if (FEntries.size() >= MaxEntries) DropOldest();
            FEntries.push_back(std::move(made));
            FHeldPixels += Area(FEntries.back());
            entry = &FEntries.back();
        }

        // What lies under the blended pixels (black off the image), read
        // straight from its rows.
        std::vector<QRgb> under(entry->Blended.size(), 0);
        const uchar* bits = image->constBits();
        const qsizetype stride = image->bytesPerLine();
        const int width = image->width(), height = image->height();
        for (size_t i = 0; i < under.size(); ++i) {
            const QPoint at = entry->Blended[i] + shift;
            if (at.x() >= 0 && at.y() >= 0 && at.x() < width && at.y() < height)
                under[i] = reinterpret_cast<const QRgb*>(bits + at.y() * stride)[at.x()];
        }
        const TVariant* variant = nullptr;
        for (const TVariant& v : entry->Variants)
            if (v.Under == under) {
                variant = &v;
                break;
            }
        if (!variant) {
            QImage picture = entry->Covered.copy();
            for (size_t i = 0; i < under.size(); ++i) picture.setPixel(entry->Blended[i], under[i]);
            {
                QPainter p(&picture);
                draw(&p);
            }
            if (entry->Variants.size() >= MaxVariants) {
                entry->Variants.pop_front();
                FHeldPixels -= Area(*entry);
            }
            entry->Variants.push_back({std::move(under), std::move(picture)});
            FHeldPixels += Area(*entry);
            variant = &entry->Variants.back();
        }
        painter->drawImage(r.topLeft(), variant->Picture);
        while (FHeldPixels > MaxHeldPixels && FEntries.size() > 1) DropOldest();
        return true;
    }

    // The render hints of a painter as it begins.
    static QPainter::RenderHints DefaultHints() {
        static const QPainter::RenderHints hints = [] {
            QImage image(1, 1, QImage::Format_RGB32);
            QPainter painter(&image);
            return painter.renderHints();
        }();
        return hints;
    }

    static qint64 Area(const TEntry& entry) {
        return static_cast<qint64>(entry.Covered.width()) * entry.Covered.height();
    }
    void DropOldest() const {
        FHeldPixels -= Area(FEntries.front()) * static_cast<qint64>(1 + FEntries.front().Variants.size());
        FEntries.pop_front();
    }

    static constexpr size_t MaxFonts = 32;
    // Where Key puts the palette.
    static constexpr size_t PaletteAt = 8;

    mutable std::deque<TEntry> FEntries;
    mutable qint64 FHeldPixels = 0;
    mutable std::deque<std::pair<QFont, qint64>> FFontIds;
    mutable qint64 FLastFontId = 0;
};

}  // namespace

const std::vector<qint64>& PaletteColourKey(const QPalette& palette) {
    constexpr size_t MaxPalettes = 64;
    thread_local std::deque<std::pair<qint64, std::vector<qint64>>> kept;
    const qint64 id = palette.cacheKey();
    for (const auto& [known, colours] : kept)
        if (known == id) return colours;
    std::vector<qint64> colours;
    colours.reserve(static_cast<size_t>(QPalette::NColorGroups) * QPalette::NColorRoles);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QBrush& brush = palette.brush(group, static_cast<QPalette::ColorRole>(role));
            if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush) {
                colours.assign({-1, id});
                group = QPalette::Disabled;
                break;
            }
            colours.push_back(static_cast<qint64>(brush.style()) << 32 | brush.color().rgba());
        }
    if (kept.size() >= MaxPalettes) kept.pop_front();
    kept.emplace_back(id, std::move(colours));
    return kept.back().second;
}

qint64 PaletteColourId(const QPalette& palette) {
    constexpr size_t MaxPalettes = 64;
    // Palettes by their cache key (looked up on every paint that keys on
    // a palette: a table, forgotten whole when it grows past its bound).
    constexpr size_t MaxKeys = 4 * MaxPalettes;
    thread_local std::unordered_map<qint64, qint64> byKey;
    thread_local std::deque<std::pair<std::vector<qint64>, qint64>> byColours;
    thread_local qint64 lastId = 0;
    const qint64 cacheKey = palette.cacheKey();
    if (const auto found = byKey.find(cacheKey); found != byKey.end()) return found->second;
    const std::vector<qint64>& colours = PaletteColourKey(palette);
    qint64 id = 0;
    for (const auto& [known, number] : byColours)
        if (known == colours) {
            id = number;
            break;
        }
    if (!id) {
        ++lastId;
        id = !colours.empty() && colours.front() == -1 ? -lastId : lastId;
        if (byColours.size() >= MaxPalettes) byColours.pop_front();
        byColours.emplace_back(colours, id);
    }
    if (byKey.size() >= MaxKeys) byKey.clear();
    byKey.emplace(cacheKey, id);
    return id;
}

bool UseQtOwnEventDispatcher(const char* noGlib, const char* platformTheme, const char* desktop) {
    // The user's own choice stands either way.
    if (noGlib) return false;
    const auto lower = [](const char* text) {
        std::string s = text ? text : "";
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    if (lower(platformTheme).find("gtk") != std::string::npos) return false;
    // The desktops on which Qt picks its GTK theme unasked.
    const std::string session = lower(desktop);
    for (const char* gtkDesktop : {"gnome", "unity", "cinnamon", "mate", "xfce", "lxde", "budgie", "pantheon"})
        if (session.find(gtkDesktop) != std::string::npos) return false;
    return true;
}

void EnsureQtApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "quorvia";
    static char* argv[] = {name, nullptr};
    // Qt's own event loop instead of GLib's, unless something that needs
    // GLib's may load: it wakes itself once for a burst of posted events
    // where GLib's writes its wake-up descriptor for every one (a shown
    // window posts dozens). Qt reads the choice from the environment while
    // the application is made; it is not left there for child processes.
    const bool ownLoop = UseQtOwnEventDispatcher(std::getenv("QT_NO_GLIB"), std::getenv("QT_QPA_PLATFORMTHEME"),
                                                 std::getenv("XDG_CURRENT_DESKTOP"));
    if (ownLoop) qputenv("QT_NO_GLIB", "1");
    auto* app = new QApplication(argc, argv);
    if (ownLoop) qunsetenv("QT_NO_GLIB");
    // One style and one face everywhere, so layouts and text metrics do not
    // depend on the desktop the program runs on.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(new TCachingStyle(style));
    QFont font(QString::fromLatin1(DefaultFontName()));
    font.setPixelSize(-DefaultFontHeight);
    QApplication::setFont(font);
    app->setQuitOnLastWindowClosed(false);
}

bool InstallQtTranslations() {
    EnsureQtApplication();
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}

namespace {

struct TKeyPair {
    int Qt;
    uint16_t Vk;
};

constexpr TKeyPair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},      {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},     {Qt::Key_Return, 0x0D},   {Qt::Key_Enter, 0x0D},
    {Qt::Key_Shift, 0x10},     {Qt::Key_Control, 0x11},  {Qt::Key_Alt, 0x12},
    {Qt::Key_Pause, 0x13},     {Qt::Key_CapsLock, 0x14}, {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},     {Qt::Key_PageUp, 0x21},   {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},     {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},        {Qt::Key_Right, 0x27},    {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},     {Qt::Key_Insert, 0x2D},   {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},      {Qt::Key_Meta, 0x5B},     {Qt::Key_Menu, 0x5D},
    {Qt::Key_NumLock, 0x90},   {Qt::Key_ScrollLock, 0x91},
    {Qt::Key_Semicolon, 0xBA}, {Qt::Key_Equal, 0xBB},    {Qt::Key_Plus, 0xBB},
    {Qt::Key_Comma, 0xBC},     {Qt::Key_Minus, 0xBD},    {Qt::Key_Period, 0xBE},
    {Qt::Key_Slash, 0xBF},     {Qt::Key_QuoteLeft, 0xC0}, {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_Backslash, 0xDC}, {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},
};

}  // namespace

uint16_t VirtualKeyFromQtKey(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>(0x60 + (qtKey - Qt::Key_0));
        switch (qtKey) {
            case Qt::Key_Asterisk: return 0x6A;
            case Qt::Key_Plus: return 0x6B;
            case Qt::Key_Minus: return 0x6D;
            case Qt::Key_Period:
            case Qt::Key_Comma: return 0x6E;
            case Qt::Key_Slash: return 0x6F;
            default: break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (qtKey - Qt::Key_F1));
    for (const TKeyPair& pair : kKeys)
        if (pair.Qt == qtKey) return pair.Vk;
    return 0;
}

int QtKeyFromVirtualKey(uint16_t vk) {
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69) return Qt::Key_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    for (const TKeyPair& pair : kKeys)
        if (pair.Vk == vk) return pair.Qt;
    return Qt::Key_unknown;
}

void BringWindowToFront(QWidget* window) {
    static const bool stacks = QGuiApplication::platformName() != QLatin1String("offscreen");
    if (stacks) window->raise();
    window->activateWindow();
}

std::string EditorLinesText(QStringView text) {
    QString lines;
    lines.reserve(text.size() + text.size() / 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        const bool lineBreak = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ||
                               c == QChar::LineSeparator || c == 0xFDD0 || c == 0xFDD1;
        if (!lineBreak) {
            lines += text[i];
            continue;
        }
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        lines += QLatin1String("\r\n");
    }
    return lines.toStdString();
}

QString EditorText(const std::string& text) {
    QString s = ToQString(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

bool HoldsLongWord(const QString& text) {
    constexpr qsizetype LongestWord = 1024;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > LongestWord) return true;
    }
    return false;
}
