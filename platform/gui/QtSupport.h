// The Qt side of the window classes: the one QApplication, and conversions
// between the platform's types and Qt's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QString>

#include "win/WinTypes.h"

// Makes the process's QApplication when there is none yet. Every class that
// needs Qt's GUI calls it first; tests run with QT_QPA_PLATFORM=offscreen.
void EnsureQtApplication();
// Whether the application is made with Qt's own event loop rather than
// GLib's, given QT_NO_GLIB, QT_QPA_PLATFORMTHEME and XDG_CURRENT_DESKTOP as
// the environment has them (null when unset): not when the user set
// QT_NO_GLIB (either way), nor when Qt may load its GTK theme, whose
// dialogs need GLib's loop.
bool UseQtOwnEventDispatcher(const char* noGlib, const char* platformTheme, const char* desktop);
// Loads Qt's own Brazilian Portuguese texts (the standard file, folder,
// colour and print dialogs, message boxes, edit menus) from Qt's
// translations folder; false when they are not installed.
bool InstallQtTranslations();

// Wrapping at word boundaries looks for the end of a word from every line
// it breaks, so a run of many thousand characters with no space (base64
// data, a long number) takes minutes to lay out: an editor given such a
// run wraps anywhere. Whether text holds one.
bool HoldsLongWord(const QString& text);

// The text of an editor's document (its raw text, or a part of it) as a
// memo or rich edit gives it out: every line break it shows (LF, CR LF, a
// lone CR, the paragraph and line separators and the frame marks) as CR
// LF, and every other character as it stands, a no-break space among them.
std::string EditorLinesText(QStringView text);
// Text as an editor's document takes it: lines that end in CR LF, LF or a
// lone CR end in LF.
QString EditorText(const std::string& text);

inline QString ToQString(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string FromQString(const QString& s) { return s.toStdString(); }
inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }
inline TRect FromQRect(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }
inline QPoint ToQPoint(const TPoint& p) { return QPoint(p.X, p.Y); }
inline TPoint FromQPoint(const QPoint& p) { return {p.x(), p.y()}; }

// Virtual key codes of Qt keys (0 when the key has none) and back.
uint16_t VirtualKeyFromQtKey(int qtKey, bool keypad);
int QtKeyFromVirtualKey(uint16_t virtualKey);

class QPalette;
// A palette by its colours, for keys of drawings kept by what they look
// like: widgets are given equal palettes anew, so its cache key alone would
// miss. A palette with patterns stands for itself (its cache key). Worked
// out once per palette (a palette keeps its cache key until it is changed);
// the reference holds until the next call.
const std::vector<qint64>& PaletteColourKey(const QPalette& palette);
// The same as one number: palettes of equal colours get the same number, and
// a number is not given to other colours; a palette with patterns gets a
// negative number of its own.
qint64 PaletteColourId(const QPalette& palette);

class QWidget;
// Raises a top-level window and makes it the active one (the offscreen
// platform has no stacking of windows: it only activates).
void BringWindowToFront(QWidget* window);
