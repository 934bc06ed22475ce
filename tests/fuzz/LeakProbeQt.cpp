// Leaks planted in our own code on paths through Qt: a slot that a signal
// runs, an event handler that the event loop runs, and a text document's
// resource callback each drop a block they allocated. Under LeakSanitizer
// with tests/fuzz/leaks.supp every one of them must still be reported:
// scripts/fuzz runs this program before any fuzzing and stops when one is
// not, so the suppressions never hide a leak of ours.
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVariant>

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

class TDocument : public QTextDocument {
protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (name.toString() == "probe.png") PlantedLeakInDocumentResource();
        return QTextDocument::loadResource(type, name);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    TProbe probe;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { PlantedLeakInSlot(); });
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    TDocument document;
    document.setHtml("<img src=\"probe.png\">");
    document.size();  // lays the document out, which asks for the picture
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
