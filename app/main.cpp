#include "flow/setup_app.h"
#include "platform/linux_services.h"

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

    platform::LinuxServices platformServices;
    SetupApp setupApp(platformServices.services());
    delegate = &setupApp;

    app->setQuitOnLastWindowClosed(delegate->applicationShouldTerminateAfterLastWindowClosed());
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, delegate, &SetupApp::applicationDidFinishLaunching);
    app->exec();
    return 0;
}
