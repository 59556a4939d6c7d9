#include "platform/qt/folder_panel_dialog.h"

#include "platform/qt/contrast.h"
#include "platform/qt/frame_watch.h"
#include "platform/qt/spoken.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QWindow>

namespace zarpel::platform {

// A two-pixel ring inside the surface's edge in the highlight colour, or the first shade of it that
// stands out from the background by 3:1, as a control's outline must to be seen.
void drawFocusRing(QWidget* surface, const QColor& background)
{
    const QColor highlight = surface->palette().color(QPalette::Highlight);
    const Rgb shade = readableShade({highlight.red(), highlight.green(), highlight.blue()},
                                    {background.red(), background.green(), background.blue()}, 3.0);
    QPainter painter(surface);
    painter.setPen(QPen(QColor(shade.red, shade.green, shade.blue), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(surface->rect()).adjusted(1, 1, -1, -1));
}

// A button, and a list of places, whose focus can be seen: the style's own is a faint dotted
// box, or nothing.
class RingedButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (hasFocus()) {
            drawFocusRing(this, palette().color(QPalette::Window));
        }
    }
};

class RingedToolButton final : public QToolButton {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (hasFocus()) {
            drawFocusRing(this, palette().color(QPalette::Window));
        }
    }
};

class RingedList final : public QListWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QListWidget::paintEvent(event);
        if (hasFocus()) {
            drawFocusRing(viewport(), palette().color(QPalette::Base));
        }
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QListWidget::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QListWidget::focusOutEvent(event);
        viewport()->update();
    }
};

// The list of the current folder's entries. Type-ahead starts afresh in each folder, and the
// keys that move between folders are handed to the panel.
class FolderView final : public QTreeView {
public:
    // Return or Enter: open the selected folder, or else confirm; Right or Ctrl+Down: open the
    // selected folder; Ctrl+Up, Alt+Up or Backspace: the enclosing folder, as in file dialogs; "/"
    // or "~": the path field, starting with that text.
    std::function<void()> onReturn;
    std::function<void()> onOpen;
    std::function<void()> onEnclosing;
    std::function<void(const QString&)> onPath;

    void forgetTyping() { typed_.clear(); }

    void keyboardSearch(const QString& search) override
    {
        if (!typing_.isValid() || typing_.restart() > QApplication::keyboardInputInterval()) {
            typed_.clear();
        }
        typing_.start();
        typed_ += search;
        const QModelIndex first = model()->index(0, 0, rootIndex());
        if (!first.isValid()) {
            return;
        }
        const QModelIndexList found =
            model()->match(first, Qt::DisplayRole, typed_, 1, Qt::MatchStartsWith | Qt::MatchWrap);
        if (!found.isEmpty()) {
            setCurrentIndex(found.front());
        }
    }

protected:
    // With no current row the style draws no focus at all: the list itself wears a ring, as
    // visible as a control's outline must be (3:1 against the list).
    void paintEvent(QPaintEvent* event) override
    {
        QTreeView::paintEvent(event);
        if (!hasFocus() || currentIndex().isValid()) {
            return;
        }
        drawFocusRing(viewport(), palette().color(QPalette::Base));
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QTreeView::focusInEvent(event);
        viewport()->update();
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QTreeView::focusOutEvent(event);
        viewport()->update();
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTreeView::currentChanged(current, previous);
        viewport()->update();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool control = event->modifiers() == Qt::ControlModifier;
        const int key = event->key();
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                onReturn();
                return;
            }
            if (key == Qt::Key_Right) {
                onOpen();
                return;
            }
        }
        if (control && key == Qt::Key_Down) {
            onOpen();
            return;
        }
        const bool alt = event->modifiers() == Qt::AltModifier;
        const bool plain = event->modifiers() == Qt::NoModifier;
        if (((control || alt) && key == Qt::Key_Up) || (plain && key == Qt::Key_Backspace)) {
            onEnclosing();
            return;
        }
        if (event->text() == "/" || event->text() == "~") {
            onPath(event->text());
            return;
        }
        QTreeView::keyPressEvent(event);
    }

private:
    QString typed_;
    QElapsedTimer typing_;
};

// The current folder's path on one line, elided in the middle when it is longer than the room;
// the whole path is its tooltip and its accessible name.
class PathLabel final : public QLabel {
public:
    void setPath(const QString& path)
    {
        path_ = path;
        setToolTip(path);
        setAccessibleName(path);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    void elide() { setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, width())); }

    QString path_;
};

namespace {

constexpr int pathRole = Qt::UserRole;
// The sidebar never takes more than this of the panel's width; longer names are elided.
constexpr int widestPlaces = 220;
// Red as a warning is read, made as dark or as light as the window needs for text.
constexpr Rgb warningRed{0xb0, 0x1c, 0x1c};
constexpr double textContrast = 4.5;

// Folders and files with the style's own icons, which it carries at several sizes: sharp at any
// scale, where a desktop's icon theme may be missing. A name's tooltip is the whole name, which
// the list may have to elide. Answered here, in the window's thread.
class FolderModel final : public QFileSystemModel {
public:
    explicit FolderModel(QObject* parent, QStyle* style)
        : QFileSystemModel(parent)
        , folderIcon_(style->standardIcon(QStyle::SP_DirIcon))
        , fileIcon_(style->standardIcon(QStyle::SP_FileIcon))
    {
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0) {
            return isDir(index) ? folderIcon_ : fileIcon_;
        }
        if (role == Qt::ToolTipRole && index.column() == 0) {
            return fileName(index);
        }
        return QFileSystemModel::data(index, role);
    }

    // The list shows one folder's entries, which open in its place rather than below: none is
    // a branch, so that none is read as collapsed.
    bool hasChildren(const QModelIndex& parent) const override
    {
        return parent.isValid() && parent != index(rootPath())
                   ? false
                   : QFileSystemModel::hasChildren(parent);
    }

private:
    QIcon folderIcon_;
    QIcon fileIcon_;
};

// Completes typed paths; a leading "~" stands for the home folder. A bare "~" is completed with
// the folders inside the home folder, as "/" is with those inside the root, rather than with the
// home folder alone.
class PathCompleter final : public QCompleter {
public:
    using QCompleter::QCompleter;

    QStringList splitPath(const QString& path) const override
    {
        return QCompleter::splitPath(path == "~" ? QDir::homePath() + "/" : expandHome(path));
    }

    static QString expandHome(const QString& path)
    {
        if (path == "~" || path.startsWith("~/")) {
            return QDir::homePath() + path.mid(1);
        }
        return path;
    }
};

FolderView* makeFolderView(QFileSystemModel* model)
{
    auto* view = new FolderView;
    view->setObjectName("folders");
    view->setAccessibleName("Folders");
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTextElideMode(Qt::ElideMiddle);
    // Name and date modified: sizes and kinds say nothing about folders.
    view->setColumnHidden(1, true);
    view->setColumnHidden(2, true);
    view->header()->setStretchLastSection(false);
    view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Wide enough for any date as the model writes it, before the folder has even been read.
    const QString longestDate = QLocale::system().toString(
        QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat);
    view->header()->setSectionResizeMode(3, QHeaderView::Fixed);
    view->header()->resizeSection(3, view->fontMetrics().horizontalAdvance(longestDate + "0000") +
                                         view->style()->pixelMetric(QStyle::PM_HeaderMargin) * 4);
    return view;
}

QListWidget* makePlaces()
{
    auto* places = new RingedList;
    places->setObjectName("places");
    places->setAccessibleName("Places");
    places->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    places->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    places->setTextElideMode(Qt::ElideMiddle);
    return places;
}

QLineEdit* makePathField(QObject* parent)
{
    auto* field = new QLineEdit;
    field->setObjectName("pathField");
    field->setAccessibleName("Go to folder");
    field->setPlaceholderText("Type a folder's path");
    auto* folders = new QFileSystemModel(parent);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    folders->setRootPath("/");
    auto* completer = new PathCompleter(folders, parent);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    field->setCompleter(completer);
    field->hide();
    return field;
}

QLabel* makeWrappingLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* makeButton(const QString& title, const char* name)
{
    auto* button = new RingedButton(title);
    button->setObjectName(name);
    // Return belongs to the default button alone, whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

bool isKey(const QEvent* event, std::initializer_list<int> keys)
{
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier
               ? std::find(keys.begin(), keys.end(), key->key()) != keys.end()
               : false;
}

Rgb rgb(const QColor& colour)
{
    return {colour.red(), colour.green(), colour.blue()};
}

} // namespace

FolderPanelDialog::FolderPanelDialog(QWidget* parent)
    : QDialog(parent)
    , model_(new FolderModel(this, style()))
    , folders_(makeFolderView(model_))
    , places_(makePlaces())
    , message_(makeWrappingLabel("panelMessage"))
    , path_(new PathLabel)
    , pathField_(makePathField(this))
    , refusal_(makeWrappingLabel("refusal"))
    , up_(new RingedToolButton)
    , cancel_(makeButton("Cancel", "cancel"))
    , confirm_(makeButton("Open", "confirm"))
    , announcer_(std::make_unique<Announcer>(parent != nullptr ? parent : this))
{
    setObjectName("folderPanel");
    setMinimumSize(720, 460);
    message_->hide();
    refusal_->hide();
    setAccessibleRole(refusal_, QAccessible::AlertMessage);
    colourRefusal();
    path_->setObjectName("currentFolder");
    path_->setTextFormat(Qt::PlainText);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    up_->setObjectName("enclosingFolder");
    up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up_->setToolTip("Enclosing folder");
    up_->setAccessibleName("Enclosing folder");
    confirm_->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(message_, 0, 0, 1, 2);
    grid->addWidget(places_, 1, 0, Qt::AlignTop);
    grid->addWidget(folders_, 1, 1);
    auto* location = new QHBoxLayout;
    location->addWidget(up_);
    location->addWidget(path_, 1);
    location->addWidget(pathField_, 1);
    grid->addLayout(location, 2, 1);
    grid->addWidget(refusal_, 3, 0, 1, 2);
    // Cancel, then the confirm button at the trailing edge, as on the Mac and in GNOME.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    // Tab goes through the controls as they are laid out.
    setTabOrder(places_, folders_);
    setTabOrder(folders_, up_);
    setTabOrder(up_, pathField_);
    setTabOrder(pathField_, cancel_);
    setTabOrder(cancel_, confirm_);
    folders_->setFocus();

    folders_->onReturn = [this] {
        if (!openSelectedFolder()) {
            confirm();
        }
    };
    folders_->onOpen = [this] { openSelectedFolder(); };
    folders_->onEnclosing = [this] { openEnclosingFolder(); };
    folders_->onPath = [this](const QString& text) { showPathField(text); };
    places_->installEventFilter(this);
    if (parent != nullptr) {
        parent->installEventFilter(this);
    }
    pathField_->installEventFilter(this);
    // Ahead of the completer's own handling: Return and Escape mean the same with the
    // completions shown.
    pathField_->completer()->popup()->installEventFilter(this);
    // A folder's names are read in the background and may arrive after its path is typed: the
    // completions are worked out again when they do, or they would list only the path itself.
    QCompleter* completer = pathField_->completer();
    connect(static_cast<QFileSystemModel*>(completer->model()), &QFileSystemModel::directoryLoaded,
            this, [this, completer] {
                if (pathField_->isVisible()) {
                    completer->setCompletionPrefix(QString());
                    completer->setCompletionPrefix(pathField_->text());
                    completer->complete();
                }
            });
    // A message about the path typed is stale once the path changes.
    connect(pathField_, &QLineEdit::textEdited, refusal_, &QWidget::hide);
    connect(folders_, &QTreeView::doubleClicked, this, [this] { openSelectedFolder(); });
    connect(places_, &QListWidget::itemClicked, this, [this] { openPlace(); });
    connect(up_, &QToolButton::clicked, this, [this] { openEnclosingFolder(); });
    auto* goTo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(goTo, &QShortcut::activated, this,
            [this] { showPathField(QDir(currentFolder()).absolutePath() + "/"); });
    connect(confirm_, &QPushButton::clicked, this, &FolderPanelDialog::confirm);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    setShowsFiles(false);
    setStartFolder(QDir::homePath());
}

FolderPanelDialog::~FolderPanelDialog() = default;

void FolderPanelDialog::setMessage(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

void FolderPanelDialog::setPrompt(const QString& text)
{
    confirm_->setText(text);
}

void FolderPanelDialog::setShowsFiles(bool shows)
{
    showsFiles_ = shows;
    const QDir::Filters hidden = model_->filter() & QDir::Hidden;
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot |
                      (shows ? QDir::Files : QDir::Filters()) | hidden);
}

void FolderPanelDialog::setShowsHiddenFiles(bool shows)
{
    model_->setFilter(shows ? model_->filter() | QDir::Hidden : model_->filter() & ~QDir::Hidden);
}

void FolderPanelDialog::setAllowsMultipleSelection(bool allows)
{
    folders_->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
}

void FolderPanelDialog::setStartFolder(const QString& path)
{
    updatePlaces(path);
    openFolder(path);
}

void FolderPanelDialog::updatePlaces(const QString& startFolder)
{
    places_->clear();
    const auto add = [this](const QString& title, const QString& path,
                            QStyle::StandardPixmap icon) {
        auto* item = new QListWidgetItem(style()->standardIcon(icon), title, places_);
        item->setData(pathRole, path);
        item->setToolTip(path);
    };
    const QString home = QDir::homePath();
    add("Home", home, QStyle::SP_DirHomeIcon);
    if (QDir::cleanPath(startFolder) != QDir::cleanPath(home)) {
        add(QFileInfo(startFolder).fileName(), QDir::cleanPath(startFolder), QStyle::SP_DirIcon);
    }
    // As tall as its places and as wide as the longest name, up to a bound past which names are
    // elided, so that nothing scrolls.
    const int width = places_->sizeHintForColumn(0) + 2 * places_->frameWidth() + 8;
    places_->setFixedSize(std::min(width, widestPlaces),
                          places_->sizeHintForRow(0) * places_->count() +
                              2 * places_->frameWidth() + 4);
}

void FolderPanelDialog::openFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(path);
    model_->setRootPath(folder);
    folders_->setRootIndex(model_->index(folder));
    folders_->clearSelection();
    folders_->setCurrentIndex(QModelIndex());
    folders_->forgetTyping();
    const bool changed = folder != path_->toolTip();
    path_->setPath(folder);
    refusal_->hide();
    highlightPlace();
    // The list's name stays "Folders"; its description is the folder shown, which a screen
    // reader reads with the list, on Tab and when asked where the focus is. The folder now shown
    // is also told once, as it opens.
    const QString name = folder == "/" ? folder : QFileInfo(folder).fileName();
    folders_->setAccessibleDescription(name);
    if (changed && isVisible()) {
        announcer_->announce(name);
    }
}

// The place being shown is highlighted, or none.
void FolderPanelDialog::highlightPlace()
{
    const QString folder = currentFolder();
    for (int row = 0; row < places_->count(); ++row) {
        if (places_->item(row)->data(pathRole).toString() == folder) {
            places_->setCurrentRow(row);
            return;
        }
    }
    places_->clearSelection();
    places_->setCurrentIndex(QModelIndex());
}

QString FolderPanelDialog::currentFolder() const
{
    return model_->rootPath();
}

// Opens the one folder selected; false when the selection is not one folder.
bool FolderPanelDialog::openSelectedFolder()
{
    const QModelIndexList selected = folders_->selectionModel()->selectedRows(0);
    if (selected.size() != 1 || !model_->isDir(selected.front())) {
        return false;
    }
    openFolder(model_->filePath(selected.front()));
    return true;
}

void FolderPanelDialog::openEnclosingFolder()
{
    QDir folder(currentFolder());
    if (folder.cdUp()) {
        openFolder(folder.absolutePath());
    }
}

void FolderPanelDialog::openPlace()
{
    if (const QListWidgetItem* item = places_->currentItem()) {
        openFolder(item->data(pathRole).toString());
    }
}

void FolderPanelDialog::showPathField(const QString& text)
{
    path_->hide();
    pathField_->show();
    // The focus first: a screen reader that learns of the field from its text moves there
    // silently, and no longer names the field when the focus follows.
    pathField_->setFocus();
    pathField_->setText(text);
    // The folder named is read now, so that its folders arrive (see the constructor): the model
    // reads a folder only once asked for it. Text set, not typed, leaves the completer's prefix
    // empty: it would offer the root alone.
    auto* names = static_cast<QFileSystemModel*>(pathField_->completer()->model());
    const QString folder = PathCompleter::expandHome(text);
    names->fetchMore(
        names->index(text == "~" || folder.endsWith('/') ? folder : QFileInfo(folder).path()));
    pathField_->completer()->setCompletionPrefix(text);
    pathField_->completer()->complete();
}

void FolderPanelDialog::hidePathField()
{
    // With no prefix, a listing that arrives late matches nothing typed, and the completer does
    // not open its list again over the folders, where it would take the next key.
    pathField_->completer()->setCompletionPrefix(QString());
    pathField_->completer()->popup()->hide();
    pathField_->hide();
    path_->show();
    folders_->setFocus();
}

// The completions open upwards, over the folder list they stand in for: below the path field
// they would cover Cancel and the confirm button.
void FolderPanelDialog::placeCompletions()
{
    QWidget* popup = pathField_->completer()->popup();
    const QPoint field = pathField_->mapToGlobal(QPoint(0, 0));
    const int room = field.y() - folders_->mapToGlobal(QPoint(0, 0)).y();
    const int height = std::min(popup->height(), std::max(room, 0));
    const QRect wanted(field.x(), field.y() - height, popup->width(), height);
    if (popup->geometry() != wanted) {
        popup->setGeometry(wanted);
    }
}

// A path relative to the folder shown is taken from there.
void FolderPanelDialog::goToTypedFolder()
{
    const QString typed = PathCompleter::expandHome(pathField_->text().trimmed());
    if (typed.isEmpty()) {
        hidePathField();
        return;
    }
    const QString folder = QDir(currentFolder()).absoluteFilePath(typed);
    if (!QFileInfo(folder).isDir()) {
        showRefusal("There is no folder at \u201c" + pathField_->text().trimmed() + "\u201d.");
        return;
    }
    hidePathField();
    openFolder(folder);
}

bool FolderPanelDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The panel stays over its window when the window moves: the window moves to fit its frame
    // once a window manager has framed it, which may be after the panel opened.
    if (watched == parentWidget() && event->type() == QEvent::Move && isVisible()) {
        fitToScreen();
    }
    if (watched == places_ && isKey(event, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})) {
        openPlace();
        return true;
    }
    if (watched == places_ && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text == "/" || text == "~") {
            showPathField(text);
            return true;
        }
    }
    QWidget* completions = pathField_->completer()->popup();
    if (watched == completions && (event->type() == QEvent::Show || event->type() == QEvent::Move ||
                                   event->type() == QEvent::Resize)) {
        placeCompletions();
    }
    const bool inPathField = watched == pathField_ || watched == completions;
    if (inPathField && isKey(event, {Qt::Key_Return, Qt::Key_Enter})) {
        goToTypedFolder();
        return true;
    }
    if (inPathField && isKey(event, {Qt::Key_Escape})) {
        hidePathField();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void FolderPanelDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange) {
        colourRefusal();
    }
    QDialog::changeEvent(event);
}

// The refusal in red, as readable against the window as body text must be, in light and dark.
void FolderPanelDialog::colourRefusal()
{
    const QColor window = palette().color(QPalette::Window);
    const Rgb shade = readableShade(warningRed, rgb(window), textContrast);
    QPalette warning = refusal_->palette();
    warning.setColor(QPalette::WindowText, QColor(shade.red, shade.green, shade.blue));
    refusal_->setPalette(warning);
}

// The selected entries that may be chosen, or else the current folder.
QStringList FolderPanelDialog::candidates() const
{
    QStringList paths;
    for (const QModelIndex& index : folders_->selectionModel()->selectedRows(0)) {
        if (model_->isDir(index) || showsFiles_) {
            paths.push_back(model_->filePath(index));
        }
    }
    if (paths.isEmpty()) {
        paths.push_back(currentFolder());
    }
    return paths;
}

void FolderPanelDialog::confirm()
{
    const QStringList paths = candidates();
    for (const QString& path : paths) {
        const bool folder = QFileInfo(path).isDir();
        if (!validation_) {
            continue;
        }
        if (const auto refusal = validation_(Location(path.toStdString(), folder))) {
            refuse(QString::fromStdString(*refusal));
            return;
        }
    }
    chosen_ = paths;
    accept();
}

// Shown in the panel and told to a screen reader as an alert; the focus goes back to the list,
// where the user goes on.
void FolderPanelDialog::refuse(const QString& text)
{
    showRefusal(text);
    folders_->setFocus(Qt::OtherFocusReason);
}

// The sentence is the alert's name and description, and is announced: an alert's appearing
// alone is not spoken.
void FolderPanelDialog::showRefusal(const QString& text)
{
    refusal_->setText(text);
    refusal_->show();
    QAccessibleEvent alert(refusal_, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    announcer_->announce(text);
}

// Never larger than the screen's available area, frame included: on a small or scaled screen
// the folder list gives up its room first, and the path and the buttons stay on the screen.
// Centred over the window it belongs to, as far as the screen allows. A window manager tells
// the frame only once it has framed the panel: then the panel is fitted again (see event).
void FolderPanelDialog::fitToScreen()
{
    const QScreen* onScreen = screen();
    if (onScreen == nullptr) {
        return;
    }
    const QRect available = onScreen->availableGeometry();
    const QMargins margins =
        windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    fittedFrame_ = margins;
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize room = available.size() - frame;
    setMinimumSize(minimumSize().boundedTo(room));
    setMaximumSize(room);
    resize(size().boundedTo(room));
    const QSize whole = size() + frame;
    QPoint corner = frameGeometry().topLeft();
    if (const QWidget* owner = parentWidget()) {
        corner = owner->frameGeometry().center() - QRect(QPoint(0, 0), whole).center();
    }
    move(std::max(available.left(), std::min(corner.x(), available.right() + 1 - whole.width())),
         std::max(available.top(), std::min(corner.y(), available.bottom() + 1 - whole.height())));
}

void FolderPanelDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitToScreen();
    lookForFrame(this, [this] {
        fitToFrame();
        return !fittedFrame_.isNull();
    });
}

// Fitted again, once, when a window manager has told the frame it drew.
void FolderPanelDialog::fitToFrame()
{
    if (!fittedFrame_.isNull() || windowHandle() == nullptr ||
        windowHandle()->frameMargins().isNull()) {
        return;
    }
    fittedFrame_ = windowHandle()->frameMargins();
    QTimer::singleShot(0, this, &FolderPanelDialog::fitToScreen);
}

bool FolderPanelDialog::event(QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Paint ||
        event->type() == QEvent::WindowActivate) {
        fitToFrame();
    }
    return QDialog::event(event);
}
} // namespace zarpel::platform
