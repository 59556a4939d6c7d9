// A harmless stand-in for Microsoft PowerPoint, for trying the setup on Linux: one small window
// that says what it is. While it runs, the setup sees PowerPoint as running.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(
        "Microsoft PowerPoint (stand-in)\n\nClose this window to quit \u201cPowerPoint\u201d.");
    window.setWindowTitle("Microsoft PowerPoint (stand-in)");
    window.setAlignment(Qt::AlignCenter);
    window.setMargin(40);
    window.show();
    return application.exec();
}
