#include "flow/powerpoint_folder_selection.h"

namespace zarpel {

std::optional<std::string>
PowerPointFolderSelection::validate(const platform::Location& candidate) const
{
    if (candidate.standardized() == documents) {
        return std::nullopt;
    }
    return "Open Data, then Documents inside Microsoft PowerPoint, and click Allow PowerPoint "
           "setup. No files have been changed.";
}

std::unique_ptr<platform::ChosenFolder> chooseDocuments(const platform::Location& expected,
                                                        platform::FolderPanel& panel)
{
    const PowerPointFolderSelection selection(expected.standardized());
    platform::FolderQuestion question{
        .title = "Allow PowerPoint setup",
        .message = "Double-click Data, then Documents. Click Allow PowerPoint setup to install "
                   "Zarpel. Only this PowerPoint folder will be used.",
        .prompt = "Allow PowerPoint setup",
        // The container folder: Documents, then Data, removed from the location as received.
        .startingFolder = expected.parent().parent(),
        .validate =
            [&selection](const platform::Location& candidate) {
                return selection.validate(candidate);
            },
    };
    return panel.chooseFolder(question);
}

} // namespace zarpel
