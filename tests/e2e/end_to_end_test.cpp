// The whole program against real things only: a temporary home folder with PowerPoint's
// container folders, a desktop entry for a stand-in PowerPoint, and the system's own services
// as the program gets them (workspace, panel, file manager, resource folder). Only the user is
// simulated.
#include "app/qt/setup_app.h"
#include "platform/linux/linux_workspace.h"
#include "platform/qt/folder_panel_dialog.h"
#include "platform/system_services.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <signal.h>
#include <thread>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zarpel {
namespace {

namespace fs = std::filesystem;

test_support::TempFolder* home = nullptr;
const fs::path wef = "Library/Containers/com.microsoft.Powerpoint/Data/Documents/wef";

class EndToEnd : public ::testing::Test {
protected:
    EndToEnd()
        : app(system.services())
    {
        fs::remove_all(home->path() / wef);
        app.applicationDidFinishLaunching();
    }

    template <typename T> T* find(const char* name) { return app.findChild<T*>(name); }

    // Answers the panel as a user would: opens Documents and clicks the confirm button.
    void answerPanelWithDocuments()
    {
        QTimer* timer = &answering;
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = dynamic_cast<platform::FolderPanelDialog*>(window);
                if (dialog == nullptr || !dialog->isVisible()) {
                    continue;
                }
                dialog->openFolder(
                    QString::fromStdString((home->path() / wef.parent_path()).string()));
                timer->stop();
                dialog->confirmButton()->click();
                return;
            }
        });
        timer->start(20);
    }

    void pressSetUp()
    {
        answerPanelWithDocuments();
        QTest::mouseClick(find<QPushButton>("installButton"), Qt::LeftButton);
    }

    std::string status() { return find<QLabel>("status")->text().toStdString(); }

    QTimer answering;
    platform::SystemServices system = platform::makeSystemServices();
    SetupApp app;
    // To see PowerPoint's stand-in run.
    platform::LinuxWorkspace workspace;
};

const std::string guidance =
    "\n\nOpen a presentation. Choose Home \u2192 Add-ins, then Zarpel under Developer Add-ins "
    "(look "
    "under More Add-ins if needed). The Zarpel button opens your sign-in panel.";

TEST_F(EndToEnd, InstallsBothManifestsThenOffersToOpenPowerPoint)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    pressSetUp();
    EXPECT_EQ(status(), "Zarpel is ready." + guidance);
    EXPECT_EQ(test_support::snapshot(home->path() / wef),
              (test_support::Snapshot{
                  {"zarpel.xml", "file:" + test_support::zarpelManifest()},
                  {"zarpel_presenter.xml", "file:" + test_support::presenterManifest()},
              }));
    EXPECT_FALSE(find<QPushButton>("installButton")->isVisible());
    EXPECT_TRUE(find<QPushButton>("openButton")->isVisible());

    // "Open PowerPoint" starts the stand-in for real.
    QTest::mouseClick(find<QPushButton>("openButton"), Qt::LeftButton);
    std::vector<int> running;
    for (int i = 0; i < 250 && running.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        running = workspace.runningProcesses(powerPointBundleIdentifier);
    }
    EXPECT_FALSE(running.empty());
    for (const int pid : running) {
        ::kill(pid, SIGTERM);
    }
}

TEST_F(EndToEnd, KeepsACopyAlreadyInstalledUnderAnotherName)
{
    home->write((wef / "Zarpel Old.XML").string(), test_support::presenterManifest());
    pressSetUp();
    EXPECT_EQ(status(), "Zarpel is ready. Your existing connections were preserved." + guidance);
    EXPECT_EQ(test_support::snapshot(home->path() / wef),
              (test_support::Snapshot{
                  {"Zarpel Old.XML", "file:" + test_support::presenterManifest()},
                  {"zarpel.xml", "file:" + test_support::zarpelManifest()},
              }));
}

// Whatever the screen (the test runs again on small and scaled ones, and under a window manager):
// the panel fits it, over its window where there is room, and the setup is reached from the
// keyboard alone, with the path field and the confirm button on it.
TEST_F(EndToEnd, ReachesReadyByKeyboardAloneWithEveryControlOnTheScreen)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    const QRect screen = app.screen()->availableGeometry();
    const auto onScreen = [&screen](const QWidget* widget) {
        return widget->isVisible() &&
               screen.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    };
    std::vector<std::string> offScreen;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<platform::FolderPanelDialog*>(window);
            if (dialog == nullptr || !dialog->isVisible()) {
                continue;
            }
            driver.stop();
            // On the screen, and over its window where the screen has room for it there. Under a
            // window manager the frame is known, and the panel fitted to it, only once the
            // manager has framed it.
            const auto onItsPlace = [&] {
                const QRect panel = dialog->frameGeometry();
                const QRect over(app.frameGeometry().center() -
                                     QRect(QPoint(0, 0), panel.size()).center(),
                                 panel.size());
                return std::pair{screen.contains(panel),
                                 !screen.contains(over) ||
                                     (panel.topLeft() - over.topLeft()).manhattanLength() <= 2};
            };
            (void)QTest::qWaitFor([&] { return onItsPlace() == std::pair{true, true}; }, 10000);
            const auto [whole, over] = onItsPlace();
            if (!whole) {
                offScreen.push_back("the panel");
            }
            if (!over) {
                offScreen.push_back("the panel away from its window");
            }
            // The keys go where a person's would: to the panel once it has the keyboard.
            if (!QTest::qWaitForWindowActive(dialog)) {
                offScreen.push_back("the panel never had the keyboard");
            }
            // Ctrl+L, again if the path field did not open, as a person would press it again:
            // under a window manager, with every processor busy, the first one was seen lost
            // (the panel active, the focus in its list).
            auto* pathField = dialog->findChild<QWidget*>("pathField");
            const auto pathFieldOpened = [&] {
                QTest::keyClick(dialog->windowHandle(), Qt::Key_L, Qt::ControlModifier);
                return QTest::qWaitFor(
                    [&] {
                        return pathField->isVisible() && QApplication::focusWidget() == pathField;
                    },
                    5000);
            };
            if (!pathFieldOpened() && !pathFieldOpened()) {
                const QWidget* focused = QApplication::focusWidget();
                const QWidget* active = QApplication::activeWindow();
                offScreen.push_back(
                    "Ctrl+L opened no path field (the focus on " +
                    (focused != nullptr ? focused->objectName().toStdString() : "nothing") +
                    ", the active window " +
                    (active != nullptr ? active->objectName().toStdString() : "none") + ")");
            }
            QTest::keyClicks(QApplication::focusWidget(), "Data/Documents");
            for (const char* name : {"pathField", "cancel", "confirm"}) {
                if (!onScreen(dialog->findChild<QWidget*>(name))) {
                    offScreen.push_back(name);
                }
            }
            // As a person does, each key once the panel shows what the last one did: the typed
            // folder, and the keyboard back in its list, before Return confirms it.
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            auto* folders = dialog->findChild<QWidget*>("folders");
            if (!QTest::qWaitFor(
                    [&] {
                        return dialog->currentFolder().endsWith("/Data/Documents") &&
                               QApplication::focusWidget() == folders;
                    },
                    10000)) {
                offScreen.push_back("the typed path did not open Documents with the focus in "
                                    "its list (shown: " +
                                    dialog->currentFolder().toStdString() + ")");
            }
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            // A panel the keys did not finish fails the test rather than hang it.
            QTimer::singleShot(10000, dialog, [&offScreen, dialog] {
                offScreen.push_back("the keys did not finish the panel");
                dialog->reject();
            });
            return;
        }
    });
    // A person presses Return once the window stands where it stays: under a window manager,
    // once it has been framed and fitted to its frame. (A panel opened before then follows the
    // window as it moves; the panel's own tests show that.)
    if (QGuiApplication::platformName() == "xcb") {
        (void)QTest::qWaitFor([&] { return app.frameGeometry() != app.geometry(); }, 10000);
        QTest::qWait(200);
    }
    driver.start(20);
    QTest::keyClick(app.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(status(), "Zarpel is ready." + guidance);
    EXPECT_EQ(offScreen, std::vector<std::string>{})
        << "on " << screen.width() << " x " << screen.height() << " points";
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    using namespace zarpel;
    ::testing::InitGoogleTest(&argc, argv);
    test_support::TempFolder folder;
    home = &folder;
    home->makeFolder(wef.parent_path().string());
    home->makeFolder("bin");
    const fs::path powerPoint = home->path() / "bin/Microsoft PowerPoint";
    fs::copy_file("/bin/sleep", powerPoint);
    home->write(".local/share/applications/com.microsoft.Powerpoint.desktop",
                "[Desktop Entry]\nType=Application\nName=Microsoft PowerPoint (stand-in)\n"
                "Exec=\"" +
                    powerPoint.string() + "\" 60\n");
    ::setenv("HOME", home->path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home->path() / ".local/share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home->path() / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home->path() / ".config").c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
