#include "flow/setup_app.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Sizes are logical pixels, the platform's points: the window looks the same on every desktop.
constexpr int contentWidth = 580;
constexpr int contentHeight = 520;
constexpr int sideMargin = 36;
constexpr int topMargin = 32;
constexpr int spacing = 20;
constexpr int pictureSize = 60;
constexpr int wrappingWidth = contentWidth - 2 * sideMargin;

QFont systemFont(int pixelSize, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A multi-line, word-wrapping label whose text can be selected but not edited. The font and
// width come before the text and the text before selection is switched on, so that the text is
// laid out once rather than again after each change.
QLabel* wrappingLabel(const char* text, const QFont& font)
{
    auto* label = new QLabel;
    label->setFont(font);
    label->setFixedWidth(wrappingWidth);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(text));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The picture, drawn from the high-density file so that it stays sharp at any scale; none when
// the file is missing or does not decode.
QLabel* picture(const platform::Location& file, qreal devicePixelRatio)
{
    QImageReader reader(QString::fromStdString(file.path()));
    QImage image = reader.read();
    if (image.isNull()) {
        return nullptr;
    }
    const int pixels = qRound(pictureSize * devicePixelRatio);
    image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    auto* view = new QLabel;
    view->setObjectName("picture");
    view->setPixmap(pixmap);
    view->setAlignment(Qt::AlignCenter);
    view->setFixedSize(pictureSize, pictureSize);
    view->setAccessibleName("Zarpel by Brakmor");
    return view;
}

QMainWindow* makeWindow()
{
    auto* window =
        new QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    window->setWindowTitle("Zarpel for PowerPoint");
    // Closing only hides the window: SetupApp stays its owner.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* content = new QWidget;
    content->setObjectName("content");
    content->setFixedSize(contentWidth, contentHeight);
    window->setCentralWidget(content);
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    return window;
}

// One column hanging from the top; whatever height it does not need stays empty below it.
// Hidden elements take no room.
QVBoxLayout* makeColumn(QWidget* content)
{
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sideMargin, topMargin, sideMargin, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return column;
}

void addToColumn(QVBoxLayout* column, QWidget* element)
{
    column->addWidget(element, 0, Qt::AlignLeft);
}

// The platform's Quit shortcut; Ctrl+Q (Command-Q on macOS) where the platform names none, as
// the offscreen and minimal platforms do.
QKeySequence quitShortcut()
{
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(QKeySequence::Quit);
    return bindings.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : bindings.front();
}

void buildMenu(QMainWindow* window)
{
    // On macOS the Quit role moves the entry into the application menu; where menus sit inside
    // the window, the menu carries the application's name so that it can be seen.
    QMenu* menu = window->menuBar()->addMenu("Zarpel Setup");
    QAction* quit = menu->addAction("Quit Zarpel Setup");
    quit->setObjectName("quitAction");
    quit->setShortcut(quitShortcut());
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

void centreAndShow(QMainWindow* window)
{
    window->adjustSize();
    if (const QScreen* screen = window->screen()) {
        window->move(screen->availableGeometry().center() - window->rect().center());
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

SetupApp::SetupApp(platform::Services services)
    : services(std::move(services))
{
}

SetupApp::~SetupApp() = default;

void SetupApp::applicationDidFinishLaunching()
{
    // The interface is built once; its objects are never replaced.
    if (window) {
        return;
    }
    window.reset(makeWindow());
    QVBoxLayout* column = makeColumn(window->centralWidget());

    if (const auto file = services.mainBundle.urlForResource("exchange", "png")) {
        if (QLabel* view = picture(*file, window->devicePixelRatioF())) {
            addToColumn(column, view);
        }
    }
    QLabel* heading = wrappingLabel("Your questions. Inside PowerPoint.", systemFont(25, true));
    heading->setObjectName("heading");
    addToColumn(column, heading);
    QLabel* introduction = wrappingLabel(
        "One-time setup for this Mac. Save your work and quit PowerPoint before continuing. Your "
        "presentations and existing Zarpel connections stay in place.",
        systemFont(15));
    introduction->setObjectName("introduction");
    addToColumn(column, introduction);

    installButton = new QPushButton("Set up Zarpel");
    installButton->setObjectName("installButton");
    installButton->setDefault(true);
    // The large control size: a larger font and more room around the title.
    installButton->setFont(systemFont(15));
    installButton->setMinimumHeight(34);
    installButton->setMinimumWidth(installButton->sizeHint().width() + 24);
    connect(installButton, &QPushButton::clicked, this, &SetupApp::install);
    addToColumn(column, installButton);
    // Return and the keypad's Enter press the setup button while it is visible.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), installButton);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (installButton->isVisible()) {
                installButton->click();
            }
        });
    }

    status = wrappingLabel("You will sign in to your Zarpel account inside PowerPoint after setup.",
                           systemFont(14));
    status->setObjectName("status");
    addToColumn(column, status);

    openButton = new QPushButton("Open PowerPoint");
    openButton->setObjectName("openButton");
    connect(openButton, &QPushButton::clicked, this, &SetupApp::openPowerPoint);
    openButton->hide();
    addToColumn(column, openButton);

    auto* helpButton = new QPushButton("Setup help");
    helpButton->setObjectName("helpButton");
    // The inline style: flat and link-like.
    helpButton->setFlat(true);
    helpButton->setCursor(Qt::PointingHandCursor);
    QPalette palette = helpButton->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    helpButton->setPalette(palette);
    connect(helpButton, &QPushButton::clicked, this, &SetupApp::openHelp);
    addToColumn(column, helpButton);

    buildMenu(window.get());
    centreAndShow(window.get());
}
