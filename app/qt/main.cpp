#include "app/qt/setup_app.h"
#include "platform/qt/spoken.h"
#include "platform/system_services.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    zarpel::platform::quietTheBridgesKnownWarnings();
    // Qt takes its own options (-platform and the like); the program reads none of its own.
    QApplication application(argc, argv);
    application.setApplicationName("Zarpel Setup");

    const zarpel::platform::SystemServices system = zarpel::platform::makeSystemServices();
    zarpel::SetupApp setupApp(system.services());

    application.setQuitOnLastWindowClosed(
        setupApp.applicationShouldTerminateAfterLastWindowClosed());
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &setupApp, &zarpel::SetupApp::applicationDidFinishLaunching);
    application.exec();
    return 0;
}
