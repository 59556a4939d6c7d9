// The window on a screen too small for it: at twice the scale, the offscreen platform's 800 x 600
// screen has room for 400 x 300 points.
#include "tests/support/app_harness.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace zarpel {
namespace {

TEST(SmallScreen, TheTitleBarStaysOnTheScreen)
{
    test_support::AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    const QRect available = h.window()->screen()->availableGeometry();
    const QRect frame = h.window()->frameGeometry();
    ASSERT_GT(frame.height(), available.height()) << "the screen is not too small for the window";
    EXPECT_EQ(frame.top(), available.top());
    EXPECT_GE(frame.left(), available.left());
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
