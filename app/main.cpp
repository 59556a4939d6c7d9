#include "flow/setup_app.h"
#include "platform/access_grants.h"
#include "platform/bundle.h"
#include "platform/linux_workspace.h"
#include "platform/posix_file_manager.h"
#include "platform/qt_open_panel.h"

#include <QApplication>
#include <QTimer>

namespace {

// Set once below; both live until the process ends.
QApplication* app = nullptr;
SetupApp* delegate = nullptr;

} // namespace

int main(int argc, char** argv)
{
    // Qt takes its own options (-platform and the like); the program reads none of its own.
    QApplication application(argc, argv);
    app = &application;
    app->setApplicationName("Zarpel Setup");

    platform::LinuxWorkspace workspace;
    platform::MainBundle mainBundle;
    platform::NoAccessGrants accessGrants;
    SetupApp setupApp(platform::Services{workspace, mainBundle, platform::defaultFileManager(),
                                         accessGrants,
                                         [] { return std::make_unique<platform::QtOpenPanel>(); }});
    delegate = &setupApp;

    app->setQuitOnLastWindowClosed(delegate->applicationShouldTerminateAfterLastWindowClosed());
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, delegate, &SetupApp::applicationDidFinishLaunching);
    app->exec();
    return 0;
}
