// Starts the program as its entry point does and ends as soon as the window is shown.
#include "bench/own_peak_memory.h"
#include "flow/setup_app.h"
#include "platform/linux_services.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    platform::LinuxServices platformServices;
    SetupApp setupApp(platformServices.services());
    QTimer::singleShot(0, &setupApp, [&] {
        setupApp.applicationDidFinishLaunching();
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    });
    const int status = application.exec();
    bench::printOwnPeakMemory();
    return status;
}
