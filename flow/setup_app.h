#pragma once

#include "platform/location.h"
#include "platform/services.h"

#include <memory>
#include <string_view>

#include <QObject>

class QLabel;
class QMainWindow;
class QPushButton;

// Microsoft PowerPoint, as the workspace knows it.
inline constexpr std::string_view powerPointBundleIdentifier = "com.microsoft.Powerpoint";

// The application delegate: builds the one window when launching has finished and answers its
// buttons. Its members are defined where their concern lives: launching, the window and the
// side actions in app/, the setup flow (install, installFiles) in flow/.
class SetupApp final : public QObject {
public:
    // Leaves the window and its three controls empty; nothing is shown yet.
    explicit SetupApp(platform::Services services);
    ~SetupApp() override;

    // Builds the whole interface and shows it. Called once, when launching has finished.
    void applicationDidFinishLaunching();
    // Closing the main window ends the program.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    // "Set up Zarpel": the whole setup run; its outcome is the status text.
    void install();
    // "Open PowerPoint": starts PowerPoint when it is installed; nothing is shown.
    void openPowerPoint();
    // "Setup help": opens the help page in the default browser.
    void openHelp();

    QMainWindow* mainWindow() const { return window.get(); }

private:
    void installFiles(const platform::Location& in);

    platform::Services services;

    // Set once while the interface is built, then never replaced. The window owns the three
    // controls; SetupApp owns the window.
    std::unique_ptr<QMainWindow> window;
    QLabel* status = nullptr;
    QPushButton* installButton = nullptr;
    QPushButton* openButton = nullptr;
};
