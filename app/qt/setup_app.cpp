#include "app/qt/setup_app.h"

#include "app/qt/focus_ring_style.h"
#include "app/shared/side_actions.h"
#include "app/shared/window_measures.h"
#include "app/shared/window_texts.h"
#include "flow/failure_text.h"
#include "platform/qt/frame_watch.h"
#include "platform/qt/spoken.h"

#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace zarpel {
namespace {

// Sizes are logical pixels, the platform's points: the window looks the same on every desktop.
using namespace window_measures;

QFont systemFont(int pixelSize, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A multi-line, word-wrapping label. The font and width come before the text, so that the text
// is laid out once rather than again after each change. Selection and Copy come after the
// window's first frame (completeAfterFirstFrame). The text stands at the label's top: centred, it
// would move by a pixel when it becomes selectable, which lays it out as a document.
QLabel* wrappingLabel(const char* text, const QFont& font)
{
    auto* label = new QLabel;
    label->setFont(font);
    label->setFixedWidth(wrappingWidth);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(QString::fromUtf8(text));
    return label;
}

// Copy, in the label's context menu and as its shortcut: the selection, or else all of it.
void addCopyAction(QLabel* label)
{
    auto* copy = new QAction("Copy", label);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, label, [label] {
        QGuiApplication::clipboard()->setText(label->hasSelectedText() ? label->selectedText()
                                                                       : label->text());
    });
    label->addAction(copy);
    label->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// A push button at the regular control size: the platform's own.
QPushButton* regularButton(const char* title, const char* name, QStyle* style)
{
    auto* button = new QPushButton(title);
    button->setStyle(style);
    button->setObjectName(name);
    return button;
}

// A push button at the large control size: a larger font and more room around the title.
QPushButton* largeButton(const char* title, const char* name, QStyle* style)
{
    QPushButton* button = regularButton(title, name, style);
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
    view->setAccessibleName(window_texts::pictureLabel);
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

// Centred in the available area; on a screen too small for the window, at the top of it, so that
// the title bar (part of the frame, whose top-left corner move() places) stays on the screen.
QPoint placement(const QRect& available, const QSize& window)
{
    const QPoint centred = available.center() - QRect(QPoint(0, 0), window).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

} // namespace

SetupApp::SetupApp(platform::Services services)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , services_(services)
    , flow_(services)
    , focusRing_(new FocusRingStyle)
{
    focusRing_->setParent(this);
    setWindowTitle(window_texts::title);
    // A screen reader reads the window's description after its title as the window opens, as a
    // dialog's message is read: the heading and the introduction are no control's, and Tab never
    // reaches them.
    setAccessibleDescription(QString::fromUtf8(window_texts::heading) + ' ' +
                             QString::fromUtf8(window_texts::introduction));
}

SetupApp::~SetupApp() = default;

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
    QLabel* heading = wrappingLabel(window_texts::heading, systemFont(headingFontSize, true));
    selectableLabels_.push_back(heading);
    heading->setObjectName("heading");
    platform::setAccessibleRole(heading, QAccessible::Heading);
    addToColumn(column, heading);
    QLabel* introduction =
        wrappingLabel(window_texts::introduction, systemFont(introductionFontSize));
    introduction->setObjectName("introduction");
    selectableLabels_.push_back(introduction);
    addToColumn(column, introduction);
    addToColumn(column, createInstallButton());
    status_ = wrappingLabel(window_texts::initialStatus, systemFont(statusFontSize));
    status_->setObjectName("status");
    selectableLabels_.push_back(status_);
    addToColumn(column, status_);
    addToColumn(column, createOpenButton());
    addToColumn(column, createHelpButton());
    announcer_ = std::make_unique<platform::Announcer>(centralWidget());
    platform::tellLateListenersOfTheFocus(this);
    createMenu();
    centreAndShow();
}

bool SetupApp::event(QEvent* event)
{
    // The window manager frames the window as it shows it, and moves it as it does.
    if (event->type() == QEvent::Move || event->type() == QEvent::Paint ||
        event->type() == QEvent::WindowActivate) {
        fitToFrame();
    }
    if (event->type() == QEvent::Paint && !selectableLabels_.empty()) {
        QTimer::singleShot(0, this, &SetupApp::completeAfterFirstFrame);
    }
    // Activation gives the focus back without a key, which hides its ring: the ring shows where
    // the focus is whenever the window has the keyboard.
    if (event->type() == QEvent::WindowActivate) {
        QTimer::singleShot(0, this, [this] {
            setAttribute(Qt::WA_KeyboardFocusChange);
            if (QWidget* focused = focusWidget()) {
                focused->update();
            }
        });
    }
    // Once the window has the keyboard again, and the screen reader has read the window and its
    // focus, which interrupts whatever it was saying.
    if (event->type() == QEvent::WindowActivate && !pendingAnnouncement_.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (!pendingAnnouncement_.isEmpty()) {
                announcer_->announce(pendingAnnouncement_);
                pendingAnnouncement_.clear();
            }
        });
    }
    return QMainWindow::event(event);
}

// What the first frame does not show waits until it is drawn, so that the window appears
// sooner: selectable text (a second layout of each label), the labels' Copy and the window's
// icon. The keys that press a button stay in place from the start: a key pressed as soon as the
// window is active must not be lost.
void SetupApp::completeAfterFirstFrame()
{
    if (selectableLabels_.empty()) {
        return;
    }
    for (QLabel* label : selectableLabels_) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        addCopyAction(label);
    }
    // The status, a failure's support address with it, is reached by Tab too, so that it can be
    // selected and copied (Ctrl+C) from the keyboard.
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status_->setFocusPolicy(Qt::StrongFocus);
    // A label shows no focus: a ring around it shows where Ctrl+C will copy from.
    new RingAroundFocus(status_);
    selectableLabels_.clear();
    // The picture is the window's icon.
    if (const auto* view = findChild<QLabel*>("picture")) {
        setWindowIcon(QIcon(view->pixmap()));
    }
}

void SetupApp::install()
{
    // Once setup is done the button is hidden and disabled; no key or click may run it again.
    if (!installButton_->isEnabled() || installButton_->isHidden()) {
        return;
    }
    try {
        showOutcome(flow_.install());
    } catch (...) {
        // Showing the outcome failed (out of memory): say so, if even that can be shown. No
        // exception leaves an action.
        try {
            setStatus(QString::fromStdString(failureStatus(std::current_exception())));
        } catch (...) {
        }
    }
    // The keyboard comes back to the window when the panel has closed. Without a window manager
    // nobody else gives it back: the window system leaves the focus nowhere. Its ring shows where
    // the focus is, as after Tab, whatever pressed the button.
    setAttribute(Qt::WA_KeyboardFocusChange);
    activateWindow();
}

// Return and the keypad's Enter belong to the setup button alone, wherever the focus is, as a
// default button's do, and do nothing once it is hidden; Space presses the focused button. They
// come here when the focused control has not taken them, after the accessibility bridge has
// offered them to assistive technology: a window-wide shortcut would take them before it, and a
// screen reader's own keys (Orca's Where Am I is keypad Enter) would start the setup.
void SetupApp::keyPressEvent(QKeyEvent* event)
{
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        pressDefaultButton();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void SetupApp::pressDefaultButton()
{
    if (installButton_->isVisible() && installButton_->isEnabled()) {
        installButton_->click();
    }
}

void SetupApp::showOutcome(const SetupOutcome& outcome)
{
    if (outcome.status) {
        setStatus(QString::fromStdString(*outcome.status));
    }
    if (outcome.installed) {
        installButton_->setEnabled(false);
        installButton_->hide();
        openButton_->show();
        // The focus moves without the user's doing: its ring shows where it went, as after Tab.
        setAttribute(Qt::WA_KeyboardFocusChange);
        openButton_->setFocus();
    }
}

// The status label changes where the user is not looking, and a screen reader does not read a
// label that changes unless it has the focus: each new status is also announced, unless the
// status has the window's focus, where the screen reader reads it itself (as its name changes,
// or as the window has the keyboard again after the panel), and an announcement would say it
// twice. While the window waits for the keyboard to come back from the panel the announcement
// waits too: the screen reader reads the window again as it becomes active, and would cut the
// outcome short.
void SetupApp::setStatus(const QString& text)
{
    status_->setText(text);
    pendingAnnouncement_.clear();
    if (focusWidget() == status_) {
        return;
    }
    if (isActiveWindow()) {
        announcer_->announce(text);
    } else {
        pendingAnnouncement_ = text;
    }
}

// A fixed content area with one column hanging from the top; whatever height the column does
// not need stays empty below it. Hidden elements take no room. The area scrolls where the screen
// is smaller than it (see centreAndShow).
QVBoxLayout* SetupApp::createColumn()
{
    auto* content = new QWidget;
    content->setObjectName("content");
    content->setFixedSize(contentWidth, contentHeight);
    scroller_ = new QScrollArea;
    scroller_->setObjectName("scroller");
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidget(content);
    // The area itself takes no focus: Tab goes from control to control, as without it, and the
    // focus comes back to the setup button when the panel closes.
    scroller_->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(scroller_);
    // Tab scrolls to the control it reaches, and so must the focus moved without the user's
    // doing ("Open PowerPoint" after success).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && scroller_->widget()->isAncestorOf(now)) {
            scroller_->ensureWidgetVisible(now);
        }
    });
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
    const auto png = pictureBytes(services_.mainBundle, services_.fileManager);
    return png ? picture(*png, devicePixelRatioF()) : nullptr;
}

QPushButton* SetupApp::createInstallButton()
{
    installButton_ = largeButton(window_texts::installButton, "installButton", focusRing_);
    installButton_->setDefault(true);
    connect(installButton_, &QPushButton::clicked, this, &SetupApp::install);
    return installButton_;
}

QPushButton* SetupApp::createOpenButton()
{
    openButton_ = regularButton(window_texts::openButton, "openButton", focusRing_);
    connect(openButton_, &QPushButton::clicked, this, &SetupApp::openPowerPoint);
    openButton_->hide();
    return openButton_;
}

QPushButton* SetupApp::createHelpButton()
{
    auto* helpButton = new QPushButton(window_texts::helpButton);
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
    QMenu* menu = menuBar()->addMenu(window_texts::applicationMenu);
    QAction* quit = menu->addAction(window_texts::quit);
    quit->setObjectName("quitAction");
    quit->setShortcut(quitShortcut());
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// The window's size is fixed: the content area's where the screen holds it; else the screen's
// available area, and the content scrolls, with room for the scroll bar beside it.
QSize SetupApp::fittedSize(const QSize& available) const
{
    const int menuHeight = menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height();
    const QSize wanted(contentWidth, contentHeight + menuHeight);
    QSize fitted = wanted.boundedTo(available);
    if (fitted.height() < wanted.height()) {
        // One point more: at a fractional scale the window's edges are rounded to whole pixels
        // apart, which can take a point off its width, and a horizontal bar would appear for it.
        const int bar = scroller_->verticalScrollBar()->sizeHint().width();
        fitted.setWidth(std::min(available.width(), wanted.width() + bar + 1));
    }
    return fitted;
}

// Fits the window, its frame included, into the screen's available area, and places it there.
// The frame is known before the window is shown where the platform draws it (the offscreen one);
// a window manager tells it only once it has framed the window, and then the window is fitted
// again (see event), so that on a small screen the title bar and the bottom edge stay on it.
void SetupApp::fitToScreen()
{
    const QScreen* onScreen = screen();
    if (onScreen == nullptr) {
        setFixedSize(fittedSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
        return;
    }
    create();
    const QMargins margins = windowHandle()->frameMargins();
    fittedFrame_ = margins;
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect available = onScreen->availableGeometry();
    setFixedSize(fittedSize(available.size() - frame));
    move(placement(available, size() + frame));
}

// Fitted again, once, when a window manager has told the frame it drew. Qt learns of the frame
// from a property the manager sets, which no event of the window's follows: besides the events
// that come with the framing, the window looks for it for up to ten seconds after it is shown.
void SetupApp::fitToFrame()
{
    if (!fittedFrame_.isNull() || windowHandle() == nullptr) {
        return;
    }
    const QMargins margins = windowHandle()->frameMargins();
    if (margins.isNull()) {
        return;
    }
    fittedFrame_ = margins;
    QTimer::singleShot(0, this, &SetupApp::fitToScreen);
}

void SetupApp::centreAndShow()
{
    fitToScreen();
    platform::lookForFrame(this, [this] {
        fitToFrame();
        return !fittedFrame_.isNull();
    });
    // The focus starts on "Set up Zarpel", and its ring shows it there from the first frame.
    setAttribute(Qt::WA_KeyboardFocusChange);
    QMainWindow::show();
    raise();
    activateWindow();
}

void SetupApp::openPowerPoint()
{
    zarpel::openPowerPoint(services_.workspace);
}

void SetupApp::openHelp()
{
    zarpel::openHelp(services_.workspace);
}

} // namespace zarpel
