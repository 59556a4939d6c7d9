#include "platform/posix/posix_file_manager.h"
#include "platform/qt/contrast.h"
#include "platform/qt/qt_folder_panel.h"
#include "platform/qt/spoken.h"
#include "settings.h"
#include "tests/support/app_harness.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_folder.h"

#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zarpel {

namespace {

using test_support::AppHarness;

// The top-left corner of a widget relative to the content area.
QPoint inContent(AppHarness& h, const QWidget* widget)
{
    return widget->mapTo(h.find<QWidget>("content"), QPoint(0, 0));
}

std::vector<QString> columnOrder(AppHarness& h)
{
    std::vector<QString> names;
    const QLayout* column = h.find<QWidget>("content")->layout();
    for (int i = 0; i < column->count(); ++i) {
        if (const QWidget* widget = column->itemAt(i)->widget()) {
            names.push_back(widget->objectName());
        }
    }
    return names;
}

TEST(Window, BuildsTheColumnInOrderWithItsTextsAndFonts)
{
    AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    // The texts become selectable once the first frame is drawn.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return bool(h.status()->textInteractionFlags() & Qt::TextSelectableByMouse); }));
    EXPECT_EQ(columnOrder(h),
              (std::vector<QString>{"picture", "heading", "introduction", "installButton", "status",
                                    "openButton", "helpButton"}));
    EXPECT_EQ(h.window()->windowTitle(), "Zarpel for PowerPoint");
    const auto* heading = h.find<QLabel>("heading");
    EXPECT_EQ(heading->text(), "Your questions. Inside PowerPoint.");
    EXPECT_EQ(heading->font().pixelSize(), 25);
    EXPECT_TRUE(heading->font().bold());
    const auto* introduction = h.find<QLabel>("introduction");
    EXPECT_EQ(introduction->text(),
              "One-time setup for this Mac. Save your work and quit PowerPoint before continuing. "
              "Your presentations and existing Zarpel connections stay in place.");
    EXPECT_EQ(introduction->font().pixelSize(), 15);
    EXPECT_FALSE(introduction->font().bold());
    EXPECT_EQ(h.status()->text(),
              "You will sign in to your Zarpel account inside PowerPoint after setup.");
    EXPECT_EQ(h.status()->font().pixelSize(), 14);
    for (const QLabel* label : {heading, introduction, static_cast<const QLabel*>(h.status())}) {
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->width(), 508);
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(h.installButton()->text(), "Set up Zarpel");
    EXPECT_TRUE(h.installButton()->isDefault());
    EXPECT_EQ(h.openButton()->text(), "Open PowerPoint");
    const auto* help = h.find<QPushButton>("helpButton");
    EXPECT_EQ(help->text(), "Setup help");
    EXPECT_EQ(h.find<QLabel>("picture")->accessibleName(), "Zarpel by Brakmor");
}

TEST(Window, LaysTheColumnOutFromTheTopWithFixedMargins)
{
    AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    const auto* picture = h.find<QLabel>("picture");
    EXPECT_EQ(picture->size(), QSize(60, 60));
    EXPECT_EQ(inContent(h, picture), QPoint(36, 32));
    EXPECT_EQ(inContent(h, h.find<QWidget>("heading")).y(), 112);
    for (const char* name :
         {"picture", "heading", "introduction", "installButton", "status", "helpButton"}) {
        const auto* element = h.find<QWidget>(name);
        EXPECT_TRUE(element->isVisible()) << name;
        EXPECT_EQ(inContent(h, element).x(), 36) << name;
        EXPECT_LE(inContent(h, element).x() + element->width(), 580 - 36) << name;
    }
    // The hidden button takes no room: the help button sits 20 below the status label.
    EXPECT_FALSE(h.openButton()->isVisible());
    EXPECT_EQ(inContent(h, h.find<QWidget>("helpButton")).y(),
              inContent(h, h.status()).y() + h.status()->height() + 20);
    // Buttons keep their natural width.
    EXPECT_LT(h.installButton()->width(), 508);
}

// The first column of the image holding a pixel unlike its top-left corner's, or -1.
int firstDrawnColumn(const QImage& image)
{
    const QRgb background = image.pixel(0, 0);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != background) {
                return x;
            }
        }
    }
    return -1;
}

TEST(Window, SideButtonsAreFinished)
{
    AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    // "Setup help" is inline: its text begins at the column's leading edge.
    auto* help = h.find<QPushButton>("helpButton");
    EXPECT_EQ(inContent(h, help).x(), 36);
    const QImage helpPixels = help->grab().toImage();
    const int textStart = firstDrawnColumn(helpPixels);
    EXPECT_GE(textStart, 0);
    EXPECT_LE(textStart / helpPixels.devicePixelRatio(), 3);
    // "Open PowerPoint" is a regular control: the platform's font and height, smaller than the
    // large "Set up Zarpel".
    h.installButton()->hide();
    h.openButton()->show();
    QApplication::processEvents();
    QPushButton regular("Open PowerPoint");
    regular.setStyle(h.openButton()->style());
    EXPECT_EQ(h.openButton()->font(), QApplication::font());
    EXPECT_EQ(h.openButton()->sizeHint(), regular.sizeHint());
    EXPECT_LT(h.openButton()->sizeHint().height(), h.installButton()->sizeHint().height());
    EXPECT_FALSE(h.window()->windowIcon().isNull());
}

QPalette darkPalette()
{
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x1d, 0x54, 0x7d));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    return dark;
}

platform::Rgb rgbOf(QRgb pixel)
{
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// Tabbing to a control draws a ring that stands out from the window by 3:1, in light and dark
// palettes alike: on a button's edge, and just outside the status, whose text starts at its
// edge. The ring goes when the focus does.
TEST(Window, TheFocusedControlWearsARingThatCanBeSeen)
{
    struct Control {
        const char* name;
        int ringColumn; // relative to the control's left edge
    };
    const std::vector<Control> controls = {{"installButton", 0}, {"status", -2}, {"helpButton", 0}};
    const QPalette saved = QApplication::palette();
    for (const QPalette& palette : {QApplication::style()->standardPalette(), darkPalette()}) {
        QApplication::setPalette(palette);
        AppHarness h;
        h.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
        // The status takes the focus once the first frame is drawn.
        ASSERT_TRUE(QTest::qWaitFor([&] { return h.status()->focusPolicy() == Qt::StrongFocus; }));
        auto* content = h.find<QWidget>("content");
        const platform::Rgb window = rgbOf(palette.color(QPalette::Window).rgb());
        for (const Control& control : controls) {
            auto* widget = h.find<QWidget>(control.name);
            SCOPED_TRACE(control.name);
            // Tab until the control has the focus, as a keyboard user would.
            QTest::keyClick(h.window(), Qt::Key_Tab);
            for (int i = 0; i < 6 && QApplication::focusWidget() != widget; ++i) {
                QTest::keyClick(h.window(), Qt::Key_Tab);
            }
            ASSERT_EQ(QApplication::focusWidget(), widget);
            const QRect around = widget->geometry().adjusted(-4, -4, 4, 4);
            const QImage focused = content->grab(around).toImage();
            // The ring's straight left side, halfway down.
            const QRgb ring = focused.pixel(4 + control.ringColumn, focused.height() / 2);
            EXPECT_GE(platform::contrastRatio(rgbOf(ring), window), 3.0);
            QTest::keyClick(h.window(), Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), widget);
            const QImage unfocused = content->grab(around).toImage();
            EXPECT_NE(unfocused, focused);
            EXPECT_NE(unfocused.pixel(4 + control.ringColumn, unfocused.height() / 2), ring);
        }
    }
    QApplication::setPalette(saved);
}

// With no Tab pressed, the focused button's ring shows: "Set up Zarpel" at launch and after the
// panel closed without success (clicked or not), "Open PowerPoint" once setup moved the focus
// there; in light and dark palettes alike.
TEST(Window, TheFocusedButtonWearsItsRingWithoutTab)
{
    enum class Run { none, cancelled, succeeded };
    const QPalette saved = QApplication::palette();
    for (const QPalette& palette : {QApplication::style()->standardPalette(), darkPalette()}) {
        QApplication::setPalette(palette);
        for (const Run run : {Run::none, Run::cancelled, Run::succeeded}) {
            test_support::ScopedHome home;
            AppHarness h;
            h.workspace.application = platform::Location("/apps/powerpoint.desktop");
            // The panel answers the folder, or cancels.
            const auto documents = home.temp.makeFolder(home.documents());
            if (run == Run::succeeded) {
                h.panel.answer = documents;
            }
            h.window()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
            if (run != Run::none) {
                QTest::mouseClick(h.installButton(), Qt::LeftButton);
                ASSERT_EQ(h.panel.questions, 1);
            }
            QWidget* expected = run == Run::succeeded ? h.openButton() : h.installButton();
            ASSERT_EQ(QApplication::focusWidget(), expected);
            // What the activation left to do before the next frame.
            QCoreApplication::processEvents();
            const QImage focused = expected->grab().toImage();
            const QRgb ring = focused.pixel(0, focused.height() / 2);
            EXPECT_GE(
                platform::contrastRatio(rgbOf(ring), rgbOf(palette.color(QPalette::Window).rgb())),
                3.0)
                << "run " << static_cast<int>(run);
        }
    }
    QApplication::setPalette(saved);
}

// "Setup help" is text: 4.5:1 against the window, whatever link colour the palette has.
TEST(Window, SetupHelpReadsInEveryPalette)
{
    const QPalette saved = QApplication::palette();
    QPalette darkWithBlueLinks = darkPalette();
    darkWithBlueLinks.setColor(QPalette::Link, QColor(0x00, 0x00, 0xff));
    for (const QPalette& palette :
         {QApplication::style()->standardPalette(), darkPalette(), darkWithBlueLinks}) {
        QApplication::setPalette(palette);
        AppHarness h;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
        const QImage pixels = h.find<QPushButton>("helpButton")->grab().toImage();
        const platform::Rgb window = rgbOf(palette.color(QPalette::Window).rgb());
        double strongest = 1;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                strongest =
                    std::max(strongest, platform::contrastRatio(rgbOf(pixels.pixel(x, y)), window));
            }
        }
        EXPECT_GE(strongest, 4.5) << palette.color(QPalette::Link).name().toStdString();
    }
    QApplication::setPalette(saved);
}

TEST(Window, TheLabelsOfferCopy)
{
    AppHarness h;
    // Copy is added once the first frame is drawn.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.status()->actions().isEmpty(); }));
    for (const char* name : {"heading", "introduction", "status"}) {
        auto* label = h.find<QLabel>(name);
        EXPECT_EQ(label->contextMenuPolicy(), Qt::ActionsContextMenu) << name;
        ASSERT_EQ(label->actions().size(), 1) << name;
        QAction* copy = label->actions().front();
        EXPECT_EQ(copy->text(), "Copy");
        copy->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), label->text()) << name;
    }
}

// Selection comes after the first frame, and changes how a label draws its text: the text must not
// move when it does.
TEST(Window, TheLabelsLookTheSameOnceTheirTextIsSelectable)
{
    AppHarness h;
    const char* names[] = {"heading", "introduction", "status"};
    std::vector<QImage> before;
    for (const char* name : names) {
        before.push_back(h.find<QLabel>(name)->grab().toImage());
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.status()->actions().isEmpty(); }));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        auto* label = h.find<QLabel>(names[i]);
        ASSERT_NE(label->textInteractionFlags(), Qt::NoTextInteraction) << names[i];
        EXPECT_TRUE(label->grab().toImage() == before[i]) << names[i] << " moved";
    }
}

// A keyboard user reaches the status with Tab and copies it, a failure's support address with it.
TEST(Window, TheStatusIsCopiedFromTheKeyboard)
{
    AppHarness h;
    h.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !h.status()->actions().isEmpty(); }));
    QGuiApplication::clipboard()->clear();
    for (int stop = 0; stop < 6 && QApplication::focusWidget() != h.status(); ++stop) {
        QTest::keyClick(h.window(), Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), h.status()) << "Tab never reached the status";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), h.status()->text());
}

TEST(Window, LeavesThePictureOutWhenItIsMissingOrBroken)
{
    test_support::TempFolder empty;
    test_support::TempFolder broken;
    broken.write("exchange.png", "not a picture");
    for (const auto* folder : {&empty, &broken}) {
        AppHarness h(folder->location());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
        EXPECT_EQ(h.find<QLabel>("picture"), nullptr);
        EXPECT_EQ(columnOrder(h).front(), "heading");
        EXPECT_EQ(inContent(h, h.find<QWidget>("heading")), QPoint(36, 32));
    }
}

TEST(Window, HasAFixedContentSizeWithCloseAndMinimiseOnly)
{
    AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    // The screen holds the window: all of the content shows, nothing scrolls.
    EXPECT_EQ(h.find<QWidget>("content")->size(), QSize(580, 520));
    EXPECT_EQ(h.window()->centralWidget()->size(), QSize(580, 520));
    EXPECT_EQ(h.window()->minimumSize(), h.window()->maximumSize());
    const Qt::WindowFlags flags = h.window()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Long status texts wrap inside the column instead of widening the window.
    h.status()->setText(QString("A long status text that keeps going ").repeated(12));
    QApplication::processEvents();
    EXPECT_EQ(h.status()->width(), 508);
    EXPECT_EQ(h.find<QWidget>("content")->size(), QSize(580, 520));
    EXPECT_EQ(h.window()->centralWidget()->size(), QSize(580, 520));
}

// After a successful run no key, wherever Tab puts the focus, reaches the hidden setup button:
// the panel is never shown again and the success text stays.
TEST(Window, AfterSuccessNoKeyReachesTheHiddenSetupButton)
{
    test_support::ScopedHome home;
    AppHarness h;
    h.workspace.application = platform::Location("/apps/powerpoint.desktop");
    h.panel.answer = home.temp.makeFolder(home.documents());
    h.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
    h.installButton()->click();
    const QString success = h.status()->text();
    ASSERT_TRUE(success.startsWith("Zarpel is ready."));
    ASSERT_EQ(h.panel.questions, 1);

    for (int stop = 0; stop < 4; ++stop) {
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused != nullptr ? focused : h.window(), key);
        }
        QTest::keyClick(h.window(), Qt::Key_Tab);
    }
    EXPECT_EQ(h.panel.questions, 1) << "the hidden button ran setup again";
    EXPECT_EQ(h.status()->text(), success);
    EXPECT_TRUE(h.installButton()->isHidden());
}

// Return belongs to the setup button, wherever the focus is; Space presses the focused button.
TEST(Window, ReturnPressesTheSetupButtonAndSpaceTheFocusedOne)
{
    AppHarness h;
    h.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
    auto* help = h.find<QPushButton>("helpButton");
    help->setFocus();
    QTest::keyClick(help, Qt::Key_Return);
    EXPECT_EQ(h.workspace.calls, std::vector<std::string>{"url com.microsoft.Powerpoint"});
    EXPECT_EQ(h.status()->text(),
              "Install and open Microsoft PowerPoint once, then return to Zarpel setup.");
    h.workspace.calls.clear();
    QTest::keyClick(help, Qt::Key_Space);
    EXPECT_EQ(h.workspace.calls,
              std::vector<std::string>{"url-open " + std::string(settings::helpPageURL)});
}

// After success the focus is on "Open PowerPoint": Return does nothing there, Space presses it.
TEST(Window, AfterSuccessReturnDoesNothingAndSpacePressesOpenPowerPoint)
{
    test_support::TempFolder home;
    const std::string saved = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    AppHarness h;
    h.workspace.application = platform::Location("/apps/powerpoint.desktop");
    h.panel.answer = home.makeFolder("Library/Containers/com.microsoft.Powerpoint/Data/Documents");
    h.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
    QTest::keyClick(h.window(), Qt::Key_Return);
    ASSERT_TRUE(h.status()->text().startsWith("Zarpel is ready."));
    ASSERT_EQ(QApplication::focusWidget(), h.openButton());
    h.workspace.calls.clear();
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(h.openButton(), key);
    }
    EXPECT_EQ(h.workspace.calls, std::vector<std::string>{});
    QTest::keyClick(h.openButton(), Qt::Key_Space);
    EXPECT_EQ(h.workspace.calls, (std::vector<std::string>{"url com.microsoft.Powerpoint",
                                                           "open /apps/powerpoint.desktop"}));
    EXPECT_EQ(h.panel.questions, 1);
    ::setenv("HOME", saved.c_str(), 1);
}

// The window has the keyboard again once the real folder panel has closed: a keyboard user goes
// on without a click.
TEST(Window, HasTheKeyboardAgainAfterThePanelCloses)
{
    test_support::TempFolder home;
    const std::string saved = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    home.makeFolder("Library/Containers/com.microsoft.Powerpoint/Data/Documents");
    test_support::FakeWorkspace workspace;
    workspace.application = platform::Location("/apps/powerpoint.desktop");
    test_support::FakeBundle bundle;
    // The real panel, counting its questions.
    struct CountingPanel final : platform::FolderPanel {
        platform::QtFolderPanel real;
        int questions = 0;
        std::unique_ptr<platform::ChosenFolder>
        chooseFolder(const platform::FolderQuestion& question) override
        {
            ++questions;
            return real.chooseFolder(question);
        }
    } panel;
    SetupApp app(platform::Services{workspace, bundle, test_support::realFileManager(), panel});
    app.applicationDidFinishLaunching();
    app.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app));
    QWidget* activeAfter = nullptr;
    QWidget* focusedAfter = nullptr;
    QTimer escape;
    QObject::connect(&escape, &QTimer::timeout, [] {
        if (QWidget* panel = QApplication::activeModalWidget()) {
            QTest::keyClick(panel->windowHandle(), Qt::Key_Escape);
        }
    });
    escape.start(20);
    QTest::keyClick(app.windowHandle(), Qt::Key_Return);
    ASSERT_EQ(panel.questions, 1);
    ASSERT_EQ(app.findChild<QLabel*>("status")->text(),
              "Setup cancelled. No add-in files were changed.");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        activeAfter = QApplication::activeWindow();
        focusedAfter = QApplication::focusWidget();
        return activeAfter == &app;
    }));
    EXPECT_EQ(activeAfter, &app);
    EXPECT_EQ(focusedAfter, app.findChild<QPushButton*>("installButton"));
    // And Return asks again, from the keyboard alone.
    QTest::keyClick(app.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(panel.questions, 2);
    ::setenv("HOME", saved.c_str(), 1);
}

TEST(Window, ReturnPressesTheSetupButtonOnlyWhileItIsVisible)
{
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        AppHarness h;
        h.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
        // The workspace knows no PowerPoint, so a run ends with its text at once.
        QTest::keyClick(h.window(), key);
        EXPECT_EQ(h.status()->text(),
                  "Install and open Microsoft PowerPoint once, then return to Zarpel setup.");

        h.installButton()->hide();
        h.status()->setText("unchanged");
        QTest::keyClick(h.window(), key);
        EXPECT_EQ(h.status()->text(), "unchanged");
    }
}

TEST(Window, HasOneMenuWhoseOnlyEntryQuitsAlsoFromTheKeyboard)
{
    AppHarness h;
    const auto menus = h.window()->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    ASSERT_NE(menus.front()->menu(), nullptr);
    const auto entries = menus.front()->menu()->actions();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.front()->text(), "Quit Zarpel Setup");
    const QKeySequence shortcut = entries.front()->shortcut();
    ASSERT_FALSE(shortcut.isEmpty()) << "the entry shows no shortcut";

    h.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.window()));
    QTimer::singleShot(0, [&] { QTest::keySequence(h.window(), shortcut); });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// The window shows what a run answers: a cancelled run's and a failure's text with the buttons
// as they were, then success with "Open PowerPoint" in place of "Set up Zarpel", which is also
// disabled.
TEST(Window, ShowsTheOutcomeOfARun)
{
    test_support::ScopedHome home;
    const auto documents = home.temp.makeFolder(home.documents());
    AppHarness h;
    h.workspace.application = platform::Location("/apps/powerpoint.desktop");
    const auto expectReady = [&](const char* outcome) {
        EXPECT_FALSE(h.installButton()->isHidden()) << outcome;
        EXPECT_TRUE(h.installButton()->isEnabled()) << outcome;
        EXPECT_TRUE(h.openButton()->isHidden()) << outcome;
    };
    h.installButton()->click();
    EXPECT_EQ(h.status()->text(), "Setup cancelled. No add-in files were changed.");
    expectReady("cancelled");

    h.panel.answer = documents;
    home.temp.write(home.documents() + "/wef/zarpel.xml", "x");
    h.installButton()->click();
    EXPECT_TRUE(h.status()->text().startsWith("An existing file named zarpel.xml"));
    EXPECT_TRUE(h.status()->text().contains("\nIf you need help: "));
    expectReady("failed");

    std::filesystem::remove(home.temp.path() / home.documents() / "wef/zarpel.xml");
    h.installButton()->click();
    EXPECT_TRUE(h.status()->text().startsWith("Zarpel is ready."));
    EXPECT_TRUE(h.installButton()->isHidden());
    EXPECT_FALSE(h.installButton()->isEnabled());
    EXPECT_FALSE(h.openButton()->isHidden());
    EXPECT_TRUE(h.openButton()->isEnabled());
}

// A platform service that fails outright: the window says so in our words, and the program goes
// on running, ready for another try.
TEST(Window, AFailingServiceIsToldAndTheWindowStaysReady)
{
    AppHarness h;
    h.workspace.broken = true;
    h.installButton()->click();
    EXPECT_EQ(h.status()->text().toStdString(),
              "Zarpel setup stopped because of an unexpected problem. Please try again.\nIf you "
              "need help: " +
                  std::string(settings::supportAddress) + ".");
    EXPECT_FALSE(h.installButton()->isHidden());
    EXPECT_TRUE(h.installButton()->isEnabled());
    EXPECT_TRUE(h.openButton()->isHidden());
    h.workspace.broken = false;
    h.installButton()->click();
    EXPECT_EQ(h.status()->text().toStdString(),
              "Install and open Microsoft PowerPoint once, then return to Zarpel setup.");
}

TEST(Window, ClosingTheWindowEndsTheEventLoopAndMinimisingDoesNot)
{
    AppHarness h;
    QApplication::setQuitOnLastWindowClosed(
        h.app.applicationShouldTerminateAfterLastWindowClosed());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));

    QTimer::singleShot(0, h.window(), &QWidget::showMinimized);
    QTimer::singleShot(300, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 7);

    h.window()->showNormal();
    QTimer::singleShot(0, h.window(), &QWidget::close);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

std::vector<QString> passedOn;

void keep(QtMsgType, const QMessageLogContext&, const QString& text)
{
    passedOn.push_back(text);
}

// Qt's bridge writes these two while a screen reader runs; they are left out, and only they.
TEST(Bridge, LeavesOutOnlyItsTwoKnownWarnings)
{
    const QByteArray rules = qgetenv("QT_LOGGING_RULES");
    qunsetenv("QT_LOGGING_RULES");
    const QtMessageHandler before = qInstallMessageHandler(keep);
    platform::quietTheBridgesKnownWarnings();
    const QLoggingCategory atspi("qt.accessibility.atspi");
    const QLoggingCategory other("qt.accessibility.cache");
    const QString noReply = "org.freedesktop.DBus.Error.NoReply";
    passedOn.clear();
    qCWarning(atspi) << "WARNING Qt AtSpiAdaptor: Accessible invalid: "
                     << "\"/org/a11y/atspi/accessible/2147483743\"";
    qWarning() << "QSpiApplication::keyEventError " << noReply << "Did not receive a reply.";
    qCWarning(atspi) << "Qt AtSpiAdaptor: unknown interface";
    qCWarning(other) << "WARNING Qt AtSpiAdaptor: Accessible invalid: ";
    qWarning() << "The keyEventError of something else";
    qCritical() << "QSpiApplication::keyEventError " << noReply;
    qInstallMessageHandler(before);
    if (!rules.isNull()) {
        qputenv("QT_LOGGING_RULES", rules);
    }
    EXPECT_EQ(passedOn,
              (std::vector<QString>{"Qt AtSpiAdaptor: unknown interface",
                                    "WARNING Qt AtSpiAdaptor: Accessible invalid: ",
                                    "The keyEventError of something else",
                                    "QSpiApplication::keyEventError  \"" + noReply + "\""}));
}

TEST(Window, ScreenshotAtStart)
{
    AppHarness h;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window()));
    std::filesystem::create_directories(ZARPEL_SCREENSHOT_DIR);
    const QString file = QString(ZARPEL_SCREENSHOT_DIR) + "/window.png";
    const QImage shot = h.window()->grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), h.window()->size());
    EXPECT_TRUE(shot.save(file));
}

} // namespace

} // namespace zarpel
