#include "platform/qt/qt_folder_panel.h"

#include "platform/qt/folder_panel_dialog.h"

#include <QFileInfo>

namespace zarpel::platform {
namespace {

// A folder chosen where choosing grants nothing.
class UngrantedFolder final : public ChosenFolder {
public:
    explicit UngrantedFolder(Location location)
        : location_(std::move(location))
    {
    }

    const Location& location() const override { return location_; }
    bool beginAccess() override { return false; }

private:
    Location location_;
};

} // namespace

std::unique_ptr<ChosenFolder> QtFolderPanel::chooseFolder(const FolderQuestion& question)
{
    FolderPanelDialog dialog;
    dialog.setWindowTitle(QString::fromStdString(question.title));
    dialog.setMessage(QString::fromStdString(question.message));
    dialog.setPrompt(QString::fromStdString(question.prompt));
    dialog.setShowsFiles(false);
    dialog.setAllowsMultipleSelection(false);
    dialog.setShowsHiddenFiles(true);
    dialog.setStartFolder(QString::fromStdString(question.startingFolder.path()));
    dialog.setValidation(question.validate);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty()) {
        return nullptr;
    }
    const QString path = dialog.chosen().front();
    return std::make_unique<UngrantedFolder>(Location(path.toStdString(), QFileInfo(path).isDir()));
}

} // namespace zarpel::platform
