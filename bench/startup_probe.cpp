// Starts the program as its entry point does and ends as soon as the window is shown.
#include "app/setup_app.h"
#include "bench/own_peak_memory.h"
#include "platform/system_services.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    platform::SystemServices system;
    SetupApp setupApp(system.services());
    QTimer::singleShot(0, &setupApp, [&] {
        setupApp.applicationDidFinishLaunching();
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    });
    const int status = application.exec();
    bench::printOwnPeakMemory();
    return status;
}
