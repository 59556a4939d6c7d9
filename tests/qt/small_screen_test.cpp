// The window on screens too small for it: the offscreen platform's own screen at twice the scale
// (400 points high here), then 1024 x 600 at 1.5 and 1280 x 800 at 2 (tests/e2e/screens/), each
// about 400 points high.
#include "tests/support/app_harness.h"
#include "tests/support/scoped_home.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace zarpel {
namespace {

// Wholly inside the part of the content the window shows.
bool inView(const QScrollArea* scroller, const QWidget* widget)
{
    const QRect shown(QPoint(0, 0), scroller->viewport()->size());
    return shown.contains(QRect(widget->mapTo(scroller->viewport(), QPoint(0, 0)), widget->size()));
}

TEST(SmallScreen, TheWindowFitsTheScreenWithItsTitleBarOnIt)
{
    test_support::AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    const QRect available = h.window()->screen()->availableGeometry();
    // Under a window manager the frame is known, and the window fitted to it, only after the
    // manager has framed it.
    (void)QTest::qWaitFor([&] { return available.contains(h.window()->frameGeometry()); }, 10000);
    const QRect frame = h.window()->frameGeometry();
    ASSERT_LT(available.height(), 520) << "the screen is not too small for the window";
    EXPECT_EQ(frame.top(), available.top());
    EXPECT_TRUE(available.contains(frame)) << frame.width() << " x " << frame.height() << " on "
                                           << available.width() << " x " << available.height();
    // Where the window is as wide as the content and the vertical bar (the screen is wide
    // enough), the content scrolls up and down only.
    auto* scroller = h.find<QScrollArea>("scroller");
    if (available.width() >= 580 + 2 * scroller->verticalScrollBar()->width()) {
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible())
            << "the viewport is " << scroller->viewport()->width() << " wide";
    }
}

// After success the focus is on "Open PowerPoint", in view; Tab reaches "Setup help", below the
// fold, and the content scrolls to it.
TEST(SmallScreen, TheFocusedControlIsScrolledIntoView)
{
    test_support::ScopedHome home;
    test_support::AppHarness h;
    h.workspace.application = platform::Location("/apps/powerpoint.desktop");
    h.panel.answer = home.temp.makeFolder(home.documents());
    h.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
    auto* scroller = h.find<QScrollArea>("scroller");
    ASSERT_LT(scroller->viewport()->height(), 520) << "nothing to scroll";
    QTest::keyClick(h.window(), Qt::Key_Return);
    ASSERT_EQ(h.status()->text().left(16), "Zarpel is ready.");
    ASSERT_EQ(QApplication::focusWidget(), h.openButton());
    EXPECT_TRUE(inView(scroller, h.openButton()));
    auto* help = h.find<QWidget>("helpButton");
    for (int i = 0; i < 6 && QApplication::focusWidget() != help; ++i) {
        QTest::keyClick(h.window(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), help) << "Tab never reached Setup help";
    EXPECT_TRUE(inView(scroller, help));
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    // The screen is the test command's to choose; the offscreen one at twice the scale unless it
    // chooses.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        qputenv("QT_SCALE_FACTOR", "2");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
