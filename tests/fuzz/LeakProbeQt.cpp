// Leaks planted in our own code on paths through Qt: a slot that a signal
// runs, an event handler that the event loop runs, a widget's paint event
// and a text document's resource callback each drop a block they allocated,
// among the set-up of Qt that the fuzz programs go through too (a window
// painted with text, a document laid out). Under LeakSanitizer
// with tests/fuzz/leaks.supp every one of them must still be reported:
// scripts/fuzz runs this program before any fuzzing and stops when one is
// not, so the suppressions never hide a leak of ours.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <cstdlib>

namespace {

// Keeps the allocation from being left out by the compiler; overwritten at
// once, so nothing points at the block afterwards.
void* volatile Sink = nullptr;

[[gnu::noinline]] void Drop(std::size_t size) {
    Sink = std::malloc(size);
    Sink = nullptr;
}

[[gnu::noinline]] void PlantedLeakInSlot() { Drop(24); }
[[gnu::noinline]] void PlantedLeakInEvent() { Drop(40); }
[[gnu::noinline]] void PlantedLeakInDocumentResource() { Drop(56); }
[[gnu::noinline]] void PlantedLeakInPaint() { Drop(72); }

class TProbe : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            PlantedLeakInEvent();
            return true;
        }
        return QObject::event(event);
    }
};

class TWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, "Relatório");
        PlantedLeakInPaint();
    }
};

class TDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.toString() == "probe.png") PlantedLeakInDocumentResource();
        return QTextDocument::loadResource(type, name);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    TProbe probe;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { PlantedLeakInSlot(); });
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    TDocument document;
    document.setHtml("<img src=\"probe.png\">");
    document.size();  // lays the document out, which asks for the picture
    TWindow window;
    window.resize(120, 40);
    window.show();
    window.grab();  // paints the window
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
