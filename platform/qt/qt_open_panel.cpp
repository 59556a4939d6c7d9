#include "platform/qt/qt_open_panel.h"

#include "platform/qt/folder_panel_dialog.h"

#include <QFileInfo>

namespace platform {

QtOpenPanel::QtOpenPanel()
    : dialog_(std::make_unique<FolderPanelDialog>())
{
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
    dialog_->setPrompt(QString::fromStdString(prompt));
}

void QtOpenPanel::setCanChooseFiles(bool can)
{
    dialog_->setShowsFiles(can);
}

// Folders can always be opened, and so chosen, in this panel.
void QtOpenPanel::setCanChooseDirectories(bool) {}

void QtOpenPanel::setAllowsMultipleSelection(bool allows)
{
    dialog_->setAllowsMultipleSelection(allows);
}

void QtOpenPanel::setCanCreateDirectories(bool) {}

void QtOpenPanel::setShowsHiddenFiles(bool shows)
{
    dialog_->setShowsHiddenFiles(shows);
}

void QtOpenPanel::setDirectoryURL(const Location& folder)
{
    dialog_->setStartFolder(QString::fromStdString(folder.path()));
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
    if (dialog_->result() != QDialog::Accepted || dialog_->chosen().isEmpty()) {
        return std::nullopt;
    }
    const QString path = dialog_->chosen().front();
    return Location(path.toStdString(), QFileInfo(path).isDir());
}

} // namespace platform
