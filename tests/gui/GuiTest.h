// Helpers for tests of windows and controls: the offscreen platform, real Qt
// input events sent to controls, a dialog responder that answers from a
// script, and grabs saved as PNG files. Header only, so any test folder can
// include it ("gui/GuiTest.h").
#pragma once

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QEnterEvent>
#include <QImage>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include "gui/Controls.h"
#include "gui/DialogSeam.h"
#include "gui/Forms.h"
#include "gui/Menus.h"
#include "gui/QtSupport.h"

namespace guitest {

// Every test program that includes this runs on the offscreen platform.
inline const bool kOffscreen = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::filesystem::path runtime = std::filesystem::temp_directory_path() / "quorvia-runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 0);
    }
    return true;
}();

// The widget a control's input goes to and the point in it.
inline QWidget* InputWidget(TControl* control, int& x, int& y) {
    if (auto* win = dynamic_cast<TWinControl*>(control)) {
        const TPoint offset = win->ClientOffset();
        x += offset.X;
        y += offset.Y;
        return win->GetWidget();
    }
    TWinControl* parent = control->GetParent();
    const TPoint offset = parent->ClientOffset();
    x += control->GetLeft() + offset.X;
    y += control->GetTop() + offset.Y;
    return parent->GetWidget();
}

inline void SendMouse(TControl* control, QEvent::Type type, int x, int y, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* widget = InputWidget(control, x, y);
    // The event goes where real input would: to the innermost widget there.
    if (QWidget* inner = widget->childAt(x, y)) {
        const QPoint p = inner->mapFrom(widget, QPoint(x, y));
        widget = inner;
        x = p.x();
        y = p.y();
    }
    const QPointF local(x, y);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, modifiers);
    QCoreApplication::sendEvent(widget, &event);
}

// Files dropped from the desktop on the control's window at (x, y).
inline void DropFiles(TWinControl* control, const std::vector<std::string>& files, int x = 5, int y = 5) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file));
    data.setUrls(urls);
    QWidget* widget = control->GetWidget();
    QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &enter);
    QDropEvent drop(QPointF(x, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &drop);
}

// A left click at (x, y) of the control's client area.
inline void Click(TControl* control, int x, int y) {
    SendMouse(control, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    SendMouse(control, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

inline void Click(TControl* control) { Click(control, control->GetWidth() / 2, control->GetHeight() / 2); }

inline void DoubleClick(TControl* control, int x, int y) {
    Click(control, x, y);
    SendMouse(control, QEvent::MouseButtonDblClick, x, y, Qt::LeftButton, Qt::LeftButton);
    SendMouse(control, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
}

inline void MoveMouse(TControl* control, int x, int y) {
    SendMouse(control, QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
}

inline void EnterWidget(TWinControl* control) {
    QWidget* widget = control->GetWidget();
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &event);
}

inline void LeaveWidget(TWinControl* control) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(control->GetWidget(), &event);
}

// The widget that takes the control's keys (an inner editor for some).
inline QWidget* KeyWidget(TWinControl* control) {
    QWidget* widget = control->GetWidget();
    return widget->focusProxy() ? widget->focusProxy() : widget;
}

// Presses and releases a key (a virtual key code) on the control.
inline void PressKey(TWinControl* control, WORD vk, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = QString()) {
    const int key = QtKeyFromVirtualKey(vk);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(KeyWidget(control), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(KeyWidget(control), &release);
}

// Types UTF-8 text into the control, one key per character: a character
// outside the 16-bit range is one key carrying both its UTF-16 units.
inline void TypeText(TWinControl* control, const std::string& text) {
    const QString s = ToQString(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const bool pair = c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
        const QString one = s.mid(i, pair ? 2 : 1);
        if (pair) ++i;
        const int key = c.isLetter() && c.unicode() < 128 ? Qt::Key_A + (c.toUpper().unicode() - 'A')
                        : c.isDigit() ? Qt::Key_0 + (c.unicode() - '0')
                        : c == QLatin1Char(' ') ? Qt::Key_Space
                                                : Qt::Key_unknown;
        const Qt::KeyboardModifiers modifiers = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, modifiers, one);
        QCoreApplication::sendEvent(KeyWidget(control), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, one);
        QCoreApplication::sendEvent(KeyWidget(control), &release);
    }
}

// Types text as TypeText does, "\r" pressed as Enter and "\b" as Backspace.
inline void TypeKeys(TWinControl* control, const std::string& text) {
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\r' && text[i] != '\b') continue;
        TypeText(control, text.substr(start, i - start));
        if (i < text.size() && text[i] == '\r') PressKey(control, VK_RETURN, Qt::NoModifier, QStringLiteral("\r"));
        if (i < text.size() && text[i] == '\b') PressKey(control, VK_BACK, Qt::NoModifier, QString(QChar(8)));
        start = i + 1;
    }
}

// A left click at a point of a plain Qt widget.
inline void ClickWidget(QWidget* widget, const QPoint& at) {
    const QPointF local(at);
    QMouseEvent press(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, widget->mapToGlobal(local), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Closes every open popup menu.
inline void ClosePopups() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// Chooses an item of the form's main menu as a user does: a click on the
// top-level title in the menu bar, then on each entry of the menus that open,
// down to the item. False when the way is closed (a title or entry that is
// hidden, or a menu that did not open); a disabled item is clicked and does
// nothing. Menus still open afterwards are closed.
inline bool ClickMenuItem(TCustomForm* form, TMenuItem* item) {
    std::vector<TMenuItem*> path;
    for (TMenuItem* i = item; i && i->GetParent(); i = i->GetParent()) path.insert(path.begin(), i);
    auto* bar = form->GetWidget()->findChild<QMenuBar*>();
    if (!bar || path.empty()) return false;
    const QRect title = bar->actionGeometry(path[0]->Action());
    if (!title.isValid() || title.isEmpty()) return false;
    ClickWidget(bar, title.center());
    QMenu* menu = path[0]->Action()->menu();
    for (size_t k = 1; k < path.size(); ++k) {
        if (!menu || !menu->isVisible()) {
            ClosePopups();
            return false;
        }
        QAction* action = path[k]->Action();
        const QRect entry = menu->actionGeometry(action);
        if (!action->isVisible() || entry.isEmpty()) {
            ClosePopups();
            return false;
        }
        ClickWidget(menu, entry.center());
        menu = action->menu();
        // A sub-menu opens after a short delay, as it does under the pointer:
        // wait until it is about to show (the time limit only ends a wait for
        // a menu that never opens).
        if (menu && !menu->isVisible()) {
            QEventLoop shown;
            QObject::connect(menu, &QMenu::aboutToShow, &shown, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(60000, &shown, &QEventLoop::quit);
            shown.exec();
        }
    }
    ClosePopups();
    return true;
}

// Where grabs go: $QUORVIA_GRAB_DIR, else "grabs" in the current folder.
inline std::filesystem::path GrabDir() {
    const char* dir = std::getenv("QUORVIA_GRAB_DIR");
    std::filesystem::path path = dir && *dir ? std::filesystem::path(dir) : std::filesystem::path("grabs");
    std::filesystem::create_directories(path);
    return path;
}

// Grabs the control and saves it as <name>.png.
inline QImage SaveGrab(TControl* control, const std::string& name) {
    const QImage image = control->GrabImage();
    image.save(QString::fromStdString((GrabDir() / (name + ".png")).string()), "PNG");
    return image;
}

inline TColor PixelAt(const QImage& image, int x, int y) { return FromQColor(image.pixelColor(x, y)); }
// The colour of a bitmap's pixel, without its alpha.
inline TColor BitmapRgb(TBitmap* bitmap, int x, int y) { return PixelAt(bitmap->Image(), x, y) & 0xFFFFFF; }

// The bytes of a picture file (format "JPG", "BMP", "PNG", ...) of one colour.
inline std::string ImageFileBytes(const char* format, int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Answers every modal question from a script and records what was asked.
class TScriptedResponder : public TDialogResponder {
public:
    std::vector<TMessageRequest> Messages;
    std::vector<TInputRequest> Inputs;
    std::vector<TFileRequest> Files;
    std::vector<TFolderRequest> Folders;
    std::vector<TCustomForm*> ModalForms;

    // Answers in order; when they run out a message box takes its default
    // button (or the first), and the other dialogs are cancelled.
    std::deque<TModalResult> MessageAnswers;
    std::deque<std::optional<std::string>> InputAnswers;
    std::deque<std::optional<std::vector<std::string>>> FileAnswers;
    std::deque<std::optional<std::string>> FolderAnswers;
    // Works a form shown modally (clicks, typing, ModalResult).
    std::function<void(TCustomForm*)> OnModal;
    std::vector<TPopupRequest> Popups;
    // Popup menus: the item to choose, by its caption path without "&"
    // marks ("Ordenar|Nome"), or nullopt to cancel; when the answers run
    // out (or name no item) the menu is cancelled.
    std::deque<std::optional<std::string>> PopupAnswers;

    // Runs before each message box is answered (the moment the user reads
    // it), after it is recorded.
    std::function<void(const TMessageRequest&)> OnMessage;

    TModalResult Message(const TMessageRequest& request) override {
        Messages.push_back(request);
        if (OnMessage) OnMessage(request);
        if (!MessageAnswers.empty()) {
            const TModalResult answer = MessageAnswers.front();
            MessageAnswers.pop_front();
            return answer;
        }
        if (request.DefaultResult != mrNone) return request.DefaultResult;
        const auto buttons = ButtonsInOrder(request.Buttons);
        return buttons.empty() ? mrOk : ButtonModalResult(buttons.front());
    }
    bool InputQuery(const TInputRequest& request, std::string& value) override {
        Inputs.push_back(request);
        if (InputAnswers.empty() || !InputAnswers.front()) {
            if (!InputAnswers.empty()) InputAnswers.pop_front();
            return false;
        }
        value = *InputAnswers.front();
        InputAnswers.pop_front();
        return true;
    }
    bool FileDialog(const TFileRequest& request, std::vector<std::string>& files, int& filterIndex) override {
        Files.push_back(request);
        if (FileAnswers.empty() || !FileAnswers.front()) {
            if (!FileAnswers.empty()) FileAnswers.pop_front();
            return false;
        }
        files = *FileAnswers.front();
        FileAnswers.pop_front();
        filterIndex = request.FilterIndex;
        return true;
    }
    bool BrowseFolder(const TFolderRequest& request, std::string& folder) override {
        Folders.push_back(request);
        if (FolderAnswers.empty() || !FolderAnswers.front()) {
            if (!FolderAnswers.empty()) FolderAnswers.pop_front();
            return false;
        }
        folder = *FolderAnswers.front();
        FolderAnswers.pop_front();
        return true;
    }
    bool PopupMenu(const TPopupRequest& request, TMenuItem*& chosen) override {
        Popups.push_back(request);
        chosen = nullptr;
        if (PopupAnswers.empty()) return true;
        const std::optional<std::string> answer = PopupAnswers.front();
        PopupAnswers.pop_front();
        if (!answer) return true;
        TMenuItem* item = request.Menu->GetItems();
        size_t start = 0;
        while (item && start <= answer->size()) {
            const size_t bar = answer->find('|', start);
            item = item->Find(answer->substr(start, bar == std::string::npos ? std::string::npos : bar - start));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        chosen = item;
        return true;
    }
    // Colour dialogs: the colour to choose, or nullopt to cancel; when the
    // answers run out the dialog is cancelled.
    std::vector<TColorRequest> Colors;
    std::deque<std::optional<TColor>> ColorAnswers;
    bool ColorDialog(const TColorRequest& request, TColor& color) override {
        Colors.push_back(request);
        if (ColorAnswers.empty() || !ColorAnswers.front()) {
            if (!ColorAnswers.empty()) ColorAnswers.pop_front();
            return false;
        }
        color = *ColorAnswers.front();
        ColorAnswers.pop_front();
        return true;
    }
    // Font dialogs: works the font shown (true for OK); unset, cancels.
    int FontDialogs = 0;
    std::function<bool(TFont*)> OnFont;
    bool FontDialog(TFont* font) override {
        ++FontDialogs;
        return OnFont ? OnFont(font) : false;
    }
    // The help viewer: every request is recorded and counts as shown.
    std::vector<THelpRequest> Helps;
    bool ShowHelp(const THelpRequest& request) override {
        Helps.push_back(request);
        return true;
    }
    bool ShowModal(TCustomForm* form) override {
        ModalForms.push_back(form);
        if (OnModal) OnModal(form);
        return true;
    }
};

// Installs a scripted responder for the life of the object.
class TResponderScope {
public:
    TResponderScope() : FPrevious(SetDialogResponder(&Responder)) {}
    ~TResponderScope() { SetDialogResponder(FPrevious); }
    TScriptedResponder Responder;

private:
    TDialogResponder* FPrevious;
};

}  // namespace guitest
