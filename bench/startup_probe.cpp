// Starts the program as its entry point does and ends at the window's first frame.
#include "app/qt/setup_app.h"
#include "bench/first_frame.h"
#include "platform/system_services.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName("Zarpel Setup");
    const zarpel::platform::SystemServices system = zarpel::platform::makeSystemServices();
    zarpel::SetupApp setupApp(system.services());
    zarpel::bench::reportFirstFrame(setupApp);
    QTimer::singleShot(0, &setupApp, &zarpel::SetupApp::applicationDidFinishLaunching);
    return application.exec();
}
