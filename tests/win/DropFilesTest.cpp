// Files dropped from the desktop reach a registered window as WM_DROPFILES.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "gui/GuiTest.h"
#include "win/Windows.h"

namespace {

// The drop is tried before registration, while registered and after it is withdrawn, through one
// hook that unpacks the handle into locals.
TEST(DropFilesTest, ARegisteredWindowGetsTheNamesAndThePoint) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* edit = new TCustomControl(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 200, 100);
    form.Show();
    std::vector<std::string> names;
    TPoint at;
    UINT count = 0;
    const TWndMethod previous = edit->GetWindowProc();
    edit->SetWindowProc(TWndMethod([&](TMessage& m) {
        // Everything but the drop goes on to the earlier procedure, so the control keeps its
        // normal handling.
        if (m.Msg != WM_DROPFILES) return previous(m);
        auto drop = reinterpret_cast<HDROP>(m.WParam);
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Eight bytes hold seven characters and the ending zero, so "/tmp/notas.txt" arrives
            // as "/tmp/no". The returned length is that of the cut name, while "/tmp/b" fits
            // whole.
            char buffer[8];
            const UINT n = DragQueryFile(drop, i, buffer, sizeof buffer);   // cut to 7 bytes
            EXPECT_EQ(n, std::strlen(buffer));
            names.push_back(buffer);
        }
        DragQueryPoint(drop, at);
        DragFinish(drop);
        EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u);   // released
    }));

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/notas.txt"), QUrl::fromLocalFile("/tmp/b"),
                  QUrl(QStringLiteral("https://example.org/x"))});
    // sendEvent delivers both events before it returns, so the results can be checked straight
    // after each call.
    auto drop = [&] {
        QDragEnterEvent enter(QPoint(15, 25), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit->GetWidget(), &enter);
        QDropEvent event(QPointF(15, 25), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit->GetWidget(), &event);
    };
    drop();
    EXPECT_EQ(count, 0u);   // not registered yet
    DragAcceptFiles(edit->GetHandle(), 1);
    EXPECT_TRUE(edit->GetWidget()->acceptDrops());
    drop();
    EXPECT_EQ(count, 2u);   // local files only
    EXPECT_EQ(names, (std::vector<std::string>{"/tmp/no", "/tmp/b"}));
    EXPECT_EQ(at, (TPoint{15, 25}));
    DragAcceptFiles(edit->GetHandle(), 0);
    // Emptied first, so that a name found afterwards could only come from the last drop.
    names.clear();
    drop();
    EXPECT_TRUE(names.empty());
}

}  // namespace
