// The yardstick for start-up: a Qt window of the same size that draws one label of text, the
// cost that any window with text pays. Ends at its first frame.
#include "bench/first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window("Your questions. Inside PowerPoint.");
    zarpel::bench::reportFirstFrame(window);
    QTimer::singleShot(0, &window, [&] {
        window.setFixedSize(580, 520);
        window.show();
    });
    return application.exec();
}
