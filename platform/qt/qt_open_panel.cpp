#include "platform/qt/qt_open_panel.h"

#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

// Asks the delegate before accepting; a refusal keeps the dialog open.
class ValidatingFileDialog final : public QFileDialog {
public:
    ValidatingFileDialog()
    {
        setOption(QFileDialog::DontUseNativeDialog);
        insertMessageLabel();
    }

    void setDelegate(OpenPanelDelegate* delegate) { delegate_ = delegate; }
    void setMessage(const QString& text)
    {
        message_->setText(text);
        message_->setVisible(!text.isEmpty());
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) {
            return;
        }
        if (delegate_ != nullptr) {
            const auto refusal =
                delegate_->validate(Location(files.first().toStdString(), isFolderMode()));
            if (refusal) {
                showRefusal(QString::fromStdString(*refusal));
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    bool isFolderMode() const { return fileMode() == QFileDialog::Directory; }

    void showRefusal(const QString& text)
    {
        auto* box =
            new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
    }

    // Qt's dialog has no message area: move its grid down one row and put the label on top.
    void insertMessageLabel()
    {
        message_ = new QLabel(this);
        message_->setObjectName("panelMessage");
        message_->setWordWrap(true);
        message_->setTextFormat(Qt::PlainText);
        message_->hide();
        auto* grid = qobject_cast<QGridLayout*>(layout());
        if (grid == nullptr) {
            return;
        }
        struct Placed {
            QLayoutItem* item;
            int row, column, rowSpan, columnSpan;
        };
        std::vector<Placed> items;
        while (grid->count() > 0) {
            Placed placed{};
            grid->getItemPosition(0, &placed.row, &placed.column, &placed.rowSpan,
                                  &placed.columnSpan);
            placed.item = grid->takeAt(0);
            items.push_back(placed);
        }
        grid->addWidget(message_, 0, 0, 1, -1);
        for (const auto& placed : items) {
            grid->addItem(placed.item, placed.row + 1, placed.column, placed.rowSpan,
                          placed.columnSpan);
        }
    }

    OpenPanelDelegate* delegate_ = nullptr;
    QLabel* message_ = nullptr;
};

QtOpenPanel::QtOpenPanel()
    : dialog_(std::make_unique<ValidatingFileDialog>())
{
    applySelectionMode();
}

QtOpenPanel::~QtOpenPanel() = default;

void QtOpenPanel::setTitle(const std::string& title)
{
    dialog_->setWindowTitle(QString::fromStdString(title));
}

void QtOpenPanel::setMessage(const std::string& message)
{
    dialog_->setMessage(QString::fromStdString(message));
}

void QtOpenPanel::setPrompt(const std::string& prompt)
{
    dialog_->setLabelText(QFileDialog::Accept, QString::fromStdString(prompt));
}

void QtOpenPanel::setCanChooseFiles(bool can)
{
    canChooseFiles_ = can;
    applySelectionMode();
}

void QtOpenPanel::setCanChooseDirectories(bool can)
{
    canChooseDirectories_ = can;
    applySelectionMode();
}

void QtOpenPanel::setAllowsMultipleSelection(bool allows)
{
    allowsMultipleSelection_ = allows;
    applySelectionMode();
}

void QtOpenPanel::applySelectionMode()
{
    if (canChooseDirectories_) {
        // Qt's folder mode selects one folder at a time.
        dialog_->setFileMode(QFileDialog::Directory);
    } else {
        dialog_->setFileMode(allowsMultipleSelection_ ? QFileDialog::ExistingFiles
                                                      : QFileDialog::ExistingFile);
    }
    dialog_->setOption(QFileDialog::ShowDirsOnly, canChooseDirectories_ && !canChooseFiles_);
}

void QtOpenPanel::setCanCreateDirectories(bool can)
{
    // A read-only dialog offers no New Folder, Rename or Delete.
    dialog_->setOption(QFileDialog::ReadOnly, !can);
    if (auto* newFolder = dialog_->findChild<QWidget*>("newFolderButton")) {
        newFolder->setVisible(can);
    }
}

void QtOpenPanel::setShowsHiddenFiles(bool shows)
{
    dialog_->setFilter(shows ? dialog_->filter() | QDir::Hidden
                             : dialog_->filter() & ~QDir::Hidden);
}

void QtOpenPanel::setDirectoryURL(const Location& folder)
{
    dialog_->setDirectory(QString::fromStdString(folder.path()));
}

void QtOpenPanel::setDelegate(OpenPanelDelegate* delegate)
{
    dialog_->setDelegate(delegate);
}

int QtOpenPanel::runModal()
{
    return dialog_->exec() == QDialog::Accepted ? responseOK : 0;
}

std::optional<Location> QtOpenPanel::URL() const
{
    const QStringList files = dialog_->selectedFiles();
    if (dialog_->result() != QDialog::Accepted || files.isEmpty()) {
        return std::nullopt;
    }
    return Location(files.first().toStdString(), dialog_->fileMode() == QFileDialog::Directory);
}

} // namespace platform
