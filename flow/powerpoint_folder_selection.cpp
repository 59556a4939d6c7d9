#include "flow/powerpoint_folder_selection.h"

std::optional<std::string> PowerPointFolderSelection::validate(const platform::Location& candidate)
{
    if (candidate.standardized() == documents) {
        return std::nullopt;
    }
    return "Open Data, then Documents inside Microsoft PowerPoint, and click Allow PowerPoint "
           "setup. No files have been changed.";
}

std::optional<platform::Location>
chooseDocuments(const platform::Location& expected,
                const std::function<std::unique_ptr<platform::OpenPanel>()>& makeOpenPanel)
{
    // Made first so that it outlives the panel, which does not own its delegate.
    PowerPointFolderSelection selection(expected.standardized());
    const std::unique_ptr<platform::OpenPanel> panel = makeOpenPanel();
    panel->setTitle("Allow PowerPoint setup");
    panel->setMessage("Double-click Data, then Documents. Click Allow PowerPoint setup to install "
                      "Zarpel. Only this PowerPoint folder will be used.");
    panel->setPrompt("Allow PowerPoint setup");
    panel->setCanChooseFiles(false);
    panel->setCanChooseDirectories(true);
    panel->setAllowsMultipleSelection(false);
    panel->setCanCreateDirectories(false);
    panel->setShowsHiddenFiles(true);
    // The container folder: Documents, then Data, removed from the location as received.
    panel->setDirectoryURL(expected.parent().parent());
    panel->setDelegate(&selection);

    if (panel->runModal() != platform::OpenPanel::responseOK) {
        return std::nullopt;
    }
    return panel->URL();
}
