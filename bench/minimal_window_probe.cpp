// The floor for start-up: a minimal Qt program that shows one empty window of the same size.
#include "bench/own_peak_memory.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    QTimer::singleShot(0, &window, [&] {
        window.setFixedSize(580, 520);
        window.show();
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
    });
    const int status = application.exec();
    bench::printOwnPeakMemory();
    return status;
}
