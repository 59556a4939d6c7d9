// The yardstick for start-up: the program's window content built the plainest way Qt offers
// (the same title, picture, labels and fonts, buttons and menu; no file layer, no shortcuts, no
// copy actions, no style of its own), so that the figure shows what the program itself adds.
// Ends at its first frame.
#include "bench/first_frame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zarpel {
namespace {

QFont sized(int pixelSize, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void addLabel(QVBoxLayout* column, const char* text, const QFont& font)
{
    auto* label = new QLabel(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setFixedWidth(508);
    column->addWidget(label, 0, Qt::AlignLeft);
}

QPushButton* addButton(QVBoxLayout* column, const char* title)
{
    auto* button = new QPushButton(title);
    button->setFont(sized(15));
    button->setMinimumHeight(34);
    column->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

void build(QMainWindow& window)
{
    window.setWindowTitle("Zarpel for PowerPoint");
    auto* content = new QWidget;
    content->setFixedSize(580, 520);
    window.setCentralWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(36, 32, 36, 0);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(QCoreApplication::applicationDirPath() + "/resources/exchange.png")
                           .scaled(60, 60, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    column->addWidget(picture, 0, Qt::AlignLeft);
    addLabel(column, "Your questions. Inside PowerPoint.", sized(25, true));
    addLabel(column,
             "One-time setup for this Mac. Save your work and quit PowerPoint before continuing. "
             "Your presentations and existing Zarpel connections stay in place.",
             sized(15));
    addButton(column, "Set up Zarpel")->setDefault(true);
    addLabel(column, "You will sign in to your Zarpel account inside PowerPoint after setup.",
             sized(14));
    addButton(column, "Open PowerPoint")->hide();
    auto* help = new QPushButton("Setup help");
    help->setFlat(true);
    column->addWidget(help, 0, Qt::AlignLeft);
    window.menuBar()->addMenu("Zarpel Setup")->addAction("Quit Zarpel Setup");
    window.show();
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    using namespace zarpel;
    QApplication application(argc, argv);
    application.setApplicationName("Zarpel Setup");
    QMainWindow window;
    bench::reportFirstFrame(window);
    QTimer::singleShot(0, &window, [&] { build(window); });
    return application.exec();
}
