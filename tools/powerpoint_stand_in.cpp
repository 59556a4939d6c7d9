// A harmless stand-in for Microsoft PowerPoint, for trying the setup on Linux: one small window
// that says what it is. Like PowerPoint, it prepares its container folders when first started.
// While it runs, the setup sees PowerPoint as running.
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        std::error_code ignored;
        std::filesystem::create_directories(
            std::filesystem::path(home) /
                "Library/Containers/com.microsoft.Powerpoint/Data/Documents",
            ignored);
    }
    QApplication application(argc, argv);
    QLabel window(
        "Microsoft PowerPoint (stand-in)\n\nClose this window to quit \u201cPowerPoint\u201d.");
    window.setWindowTitle("Microsoft PowerPoint (stand-in)");
    window.setAlignment(Qt::AlignCenter);
    window.setMargin(40);
    window.show();
    return application.exec();
}
