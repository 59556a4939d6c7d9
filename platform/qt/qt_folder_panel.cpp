#include "platform/qt/qt_folder_panel.h"

#include "platform/qt/folder_panel_dialog.h"

#include <QApplication>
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
    // The panel belongs to the window it was asked from: the window manager places it over that
    // window, and a screen reader hears the panel's news without its title and message again.
    FolderPanelDialog dialog(QApplication::activeWindow());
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
