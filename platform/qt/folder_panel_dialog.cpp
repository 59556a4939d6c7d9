#include "platform/qt/folder_panel_dialog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace platform {
namespace {

constexpr int pathRole = Qt::UserRole;

// Folders and files with the style's own icons, which it carries at several sizes: sharp at any
// scale, where a desktop's icon theme may be missing. Answered here, in the window's thread.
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
        return QFileSystemModel::data(index, role);
    }

private:
    QIcon folderIcon_;
    QIcon fileIcon_;
};

QTreeView* makeFolderView(QFileSystemModel* model)
{
    auto* view = new QTreeView;
    view->setObjectName("folders");
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setSortingEnabled(true);
    view->sortByColumn(0, Qt::AscendingOrder);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    auto* places = new QListWidget;
    places->setObjectName("places");
    places->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    places->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    places->setTextElideMode(Qt::ElideMiddle);
    return places;
}

QLabel* makeWrappingLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

FolderPanelDialog::FolderPanelDialog()
    : model_(new FolderModel(this, style()))
    , folders_(makeFolderView(model_))
    , places_(makePlaces())
    , message_(makeWrappingLabel("panelMessage"))
    , path_(makeWrappingLabel("currentFolder"))
    , refusal_(makeWrappingLabel("refusal"))
{
    setObjectName("folderPanel");
    setMinimumSize(720, 460);
    message_->hide();
    refusal_->hide();
    QPalette warning = refusal_->palette();
    warning.setColor(QPalette::WindowText, QColor(0xb0, 0x1c, 0x1c));
    refusal_->setPalette(warning);
    path_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* up = new QToolButton;
    up->setObjectName("enclosingFolder");
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    up->setToolTip("Enclosing folder");
    up->setAccessibleName("Enclosing folder");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    confirm_ = buttons->addButton("Open", QDialogButtonBox::AcceptRole);
    confirm_->setObjectName("confirm");
    confirm_->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(message_, 0, 0, 1, 2);
    grid->addWidget(places_, 1, 0, Qt::AlignTop);
    grid->addWidget(folders_, 1, 1);
    auto* location = new QHBoxLayout;
    location->addWidget(up);
    location->addWidget(path_, 1);
    grid->addLayout(location, 2, 1);
    grid->addWidget(refusal_, 3, 0, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 2);
    grid->setRowStretch(1, 1);

    connect(folders_, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (model_->isDir(index)) {
            openFolder(model_->filePath(index));
        }
    });
    connect(places_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { openFolder(item->data(pathRole).toString()); });
    connect(up, &QToolButton::clicked, this, [this] {
        QDir folder(currentFolder());
        if (folder.cdUp()) {
            openFolder(folder.absolutePath());
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &FolderPanelDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setShowsFiles(false);
    setStartFolder(QDir::homePath());
}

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
    // As tall as its places and as wide as the longest name, so that nothing scrolls or is cut.
    places_->setFixedSize(places_->sizeHintForColumn(0) + 2 * places_->frameWidth() + 8,
                          places_->sizeHintForRow(0) * places_->count() +
                              2 * places_->frameWidth() + 4);
}

void FolderPanelDialog::openFolder(const QString& path)
{
    const QString folder = QDir::cleanPath(path);
    model_->setRootPath(folder);
    folders_->setRootIndex(model_->index(folder));
    folders_->clearSelection();
    path_->setText(folder);
    refusal_->hide();
}

QString FolderPanelDialog::currentFolder() const
{
    return model_->rootPath();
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
        if (delegate_ == nullptr) {
            continue;
        }
        if (const auto refusal = delegate_->validate(Location(path.toStdString(), folder))) {
            refuse(QString::fromStdString(*refusal));
            return;
        }
    }
    chosen_ = paths;
    accept();
}

void FolderPanelDialog::refuse(const QString& text)
{
    refusal_->setText(text);
    refusal_->show();
}

} // namespace platform
