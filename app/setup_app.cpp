#include "app/setup_app.h"

#include "app/focus_ring_style.h"
#include "app/window_texts.h"
#include "platform/file_error.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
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

// A multi-line, word-wrapping label. The font and width come before the text, so that the text
// is laid out once rather than again after each change. Selection is switched on after the
// window's first frame (makeLabelsSelectable).
QLabel* wrappingLabel(const char* text, const QFont& font)
{
    auto* label = new QLabel;
    label->setFont(font);
    label->setFixedWidth(wrappingWidth);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(text));
    // Copy, in the label's context menu and as its shortcut: the selection, or else all of it.
    auto* copy = new QAction("Copy", label);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, label, [label] {
        QGuiApplication::clipboard()->setText(label->hasSelectedText() ? label->selectedText()
                                                                       : label->text());
    });
    label->addAction(copy);
    label->setContextMenuPolicy(Qt::ActionsContextMenu);
    return label;
}

// A push button at the large control size: a larger font and more room around the title.
QPushButton* largeButton(const char* title, const char* name, QStyle* style)
{
    auto* button = new QPushButton(title);
    button->setStyle(style);
    button->setObjectName(name);
    button->setFont(systemFont(15));
    button->setMinimumHeight(34);
    button->setMinimumWidth(button->sizeHint().width() + 24);
    return button;
}

// The picture, drawn from the high-density image so that it stays sharp at any scale; none when
// the bytes do not decode.
QLabel* picture(const platform::Bytes& png, qreal devicePixelRatio)
{
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()),
                                    static_cast<int>(png.size()), "PNG");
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
    view->setAccessibleName(windowTexts::pictureLabel);
    return view;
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

} // namespace

SetupApp::SetupApp(platform::Services services)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , services_(services)
    , flow_(std::move(services))
    , focusRing_(new FocusRingStyle)
{
    focusRing_->setParent(this);
    setWindowTitle(windowTexts::title);
}

void SetupApp::applicationDidFinishLaunching()
{
    // The interface is built once; its objects are never replaced.
    if (status_ != nullptr) {
        return;
    }
    QVBoxLayout* column = createColumn();
    if (QLabel* view = createPicture()) {
        addToColumn(column, view);
    }
    QLabel* heading = wrappingLabel(windowTexts::heading, systemFont(25, true));
    selectableLabels_.push_back(heading);
    heading->setObjectName("heading");
    addToColumn(column, heading);
    QLabel* introduction = wrappingLabel(windowTexts::introduction, systemFont(15));
    introduction->setObjectName("introduction");
    selectableLabels_.push_back(introduction);
    addToColumn(column, introduction);
    addToColumn(column, createInstallButton());
    status_ = wrappingLabel(windowTexts::initialStatus, systemFont(14));
    status_->setObjectName("status");
    selectableLabels_.push_back(status_);
    addToColumn(column, status_);
    addToColumn(column, createOpenButton());
    addToColumn(column, createHelpButton());
    createMenu();
    centreAndShow();
}

bool SetupApp::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && !selectableLabels_.empty()) {
        QTimer::singleShot(0, this, &SetupApp::makeLabelsSelectable);
    }
    return QMainWindow::event(event);
}

// Selectable text costs each label a second layout. Made selectable once the first frame is
// drawn, the labels look the same and the window appears sooner.
void SetupApp::makeLabelsSelectable()
{
    for (QLabel* label : selectableLabels_) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    selectableLabels_.clear();
}

void SetupApp::install()
{
    // Once setup is done the button is hidden and disabled; no key or click may run it again.
    if (!installButton_->isEnabled() || installButton_->isHidden()) {
        return;
    }
    showOutcome(flow_.install());
}

void SetupApp::pressFocusedOrDefaultButton()
{
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* button = focused != nullptr ? focused : installButton_;
    if (button->isVisible() && button->isEnabled()) {
        button->click();
    }
}

void SetupApp::showOutcome(const SetupOutcome& outcome)
{
    if (outcome.status) {
        status_->setText(QString::fromStdString(*outcome.status));
    }
    if (outcome.installed) {
        installButton_->setEnabled(false);
        installButton_->hide();
        openButton_->show();
        openButton_->setFocus();
    }
}

// A fixed content area with one column hanging from the top; whatever height the column does
// not need stays empty below it. Hidden elements take no room.
QVBoxLayout* SetupApp::createColumn()
{
    auto* content = new QWidget;
    content->setObjectName("content");
    content->setFixedSize(contentWidth, contentHeight);
    setCentralWidget(content);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sideMargin, topMargin, sideMargin, 0);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return column;
}

// The picture is read through the file manager like every other file; a missing or unreadable
// one leaves the column without it.
QLabel* SetupApp::createPicture()
{
    const auto file = services_.mainBundle.urlForResource("exchange", "png", services_.fileManager);
    if (!file) {
        return nullptr;
    }
    platform::Bytes png;
    try {
        png = services_.fileManager.contentsOfFile(*file);
    } catch (const platform::FileError&) {
        return nullptr;
    }
    QLabel* view = picture(png, devicePixelRatioF());
    if (view != nullptr) {
        // The same picture is the window's icon.
        setWindowIcon(QIcon(view->pixmap()));
    }
    return view;
}

QPushButton* SetupApp::createInstallButton()
{
    installButton_ = largeButton(windowTexts::installButton, "installButton", focusRing_);
    installButton_->setDefault(true);
    connect(installButton_, &QPushButton::clicked, this, &SetupApp::install);
    // Return and the keypad's Enter press the button that has the keyboard focus, or else the
    // setup button; never a hidden or disabled one.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &SetupApp::pressFocusedOrDefaultButton);
    }
    return installButton_;
}

QPushButton* SetupApp::createOpenButton()
{
    openButton_ = largeButton(windowTexts::openButton, "openButton", focusRing_);
    connect(openButton_, &QPushButton::clicked, this, &SetupApp::openPowerPoint);
    openButton_->hide();
    return openButton_;
}

QPushButton* SetupApp::createHelpButton()
{
    auto* helpButton = new QPushButton(windowTexts::helpButton);
    helpButton->setObjectName("helpButton");
    // Inline: link-coloured text at the column's leading edge (see FocusRingStyle).
    helpButton->setProperty("inline", true);
    helpButton->setStyle(focusRing_);
    helpButton->setAttribute(Qt::WA_Hover);
    helpButton->setCursor(Qt::PointingHandCursor);
    connect(helpButton, &QPushButton::clicked, this, &SetupApp::openHelp);
    return helpButton;
}

void SetupApp::createMenu()
{
    // On macOS the Quit role moves the entry into the application menu; where menus sit inside
    // the window, the menu carries the application's name so that it can be seen.
    QMenu* menu = menuBar()->addMenu(windowTexts::applicationMenu);
    QAction* quit = menu->addAction(windowTexts::quit);
    quit->setObjectName("quitAction");
    quit->setShortcut(quitShortcut());
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void SetupApp::centreAndShow()
{
    adjustSize();
    if (const QScreen* onScreen = screen()) {
        move(onScreen->availableGeometry().center() - rect().center());
    }
    QMainWindow::show();
    raise();
    activateWindow();
}
