#include "flow/setup_flow.h"

#include "engine/zarpel_setup.h"
#include "flow/failure_text.h"
#include "flow/powerpoint_folder_selection.h"
#include "platform/file_error.h"
#include "settings.h"

#include <system_error>

namespace zarpel {

namespace {

constexpr std::string_view documentsPath =
    "Library/Containers/com.microsoft.Powerpoint/Data/Documents";

std::string support()
{
    return std::string(settings::supportAddress);
}

std::string successText(std::int64_t preserved)
{
    std::string text = "Zarpel is ready.";
    if (preserved > 0) {
        text += " Your existing connections were preserved.";
    }
    return text +
           "\n\nOpen a presentation. Choose Home \u2192 Add-ins, then Zarpel under Developer "
           "Add-ins (look under More Add-ins if needed). The Zarpel button opens your "
           "sign-in panel.";
}

SetupOutcome stopped(std::string text)
{
    return {std::move(text), false};
}

const char* const noContainer =
    "Open PowerPoint once so it can prepare its folders, then quit it and return here.";

// Whether the failure is the system's refusal of access granted in the panel: the user declined
// macOS's question about another app's data, or the sandbox refused. Both are "operation not
// permitted" (EPERM); a folder's own permissions refuse with EACCES, which keeps its text.
bool refusedAccess(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const platform::FileError& error) {
        return error.reason() == platform::FileError::Reason::noPermission &&
               error.code() == std::errc::operation_not_permitted;
    } catch (...) {
        return false;
    }
}

std::string refusedAccessStatus()
{
    // True whether macOS asks again at the next click or only once the program is started anew.
    return "macOS did not let Zarpel Setup use PowerPoint\u2019s folder, so no files were "
           "changed. Quit Zarpel Setup, open it again and click Set up Zarpel; when macOS asks, "
           "allow Zarpel Setup to access data from other apps.\nIf you need help: " +
           support() + ".";
}

// A failure as the status tells it. Should even that fail (no memory for the text), the status
// stays as it was.
SetupOutcome failed(const std::exception_ptr& failure) noexcept
{
    try {
        return stopped(refusedAccess(failure) ? refusedAccessStatus() : failureStatus(failure));
    } catch (...) {
        return {};
    }
}

} // namespace

SetupOutcome SetupFlow::install() noexcept
{
    try {
        return checkAndInstall();
    } catch (...) {
        return failed(std::current_exception());
    }
}

SetupOutcome SetupFlow::checkAndInstall()
{
    platform::Workspace& workspace = services_.workspace;
    if (!workspace.applicationLocation(powerPointBundleIdentifier)) {
        return stopped("Install and open Microsoft PowerPoint once, then return to Zarpel setup.");
    }
    if (!workspace.runningProcesses(powerPointBundleIdentifier).empty()) {
        return stopped(
            "Save your presentation and quit PowerPoint, then click Set up Zarpel again.");
    }
    const platform::Location expected =
        services_.fileManager.homeFolder().appending(documentsPath, true);
    // Only a folder known to be missing stops the run. Where looking is not permitted (a
    // sandbox may refuse to look into another app's container), the panel decides: confirming
    // the folder there is what grants access to it.
    const platform::Existence existence = services_.fileManager.existence(expected);
    if (existence == platform::Existence::missing) {
        return stopped(noContainer);
    }
    // The chosen folder ends the access begun to it when it goes, however the run ends.
    const auto chosen = chooseDocuments(expected, services_.folderPanel);
    // A cancel is told as one even where looking was not permitted and the panel opened
    // elsewhere: a sandbox may open it away from a container that is there all along, so where
    // it opened does not tell that the container is missing.
    if (!chosen) {
        return stopped("Setup cancelled. No add-in files were changed.");
    }
    const platform::Location& documents = chosen->location();
    if (documents.standardized().path() != expected.standardized().path()) {
        return stopped("macOS opened a different folder. No files were changed. Please contact " +
                       support() + " so we can help complete setup.");
    }
    chosen->beginAccess();
    return installFiles(documents.appending("wef", true));
}

SetupOutcome SetupFlow::installFiles(const platform::Location& in) noexcept
{
    try {
        const auto resources = services_.mainBundle.resourceFolder();
        if (!resources) {
            return {};
        }
        platform::Workspace& workspace = services_.workspace;
        const SetupResult result = ZarpelSetup::install(
            *resources, in,
            [&workspace] {
                return !workspace.runningProcesses(powerPointBundleIdentifier).empty();
            },
            services_.fileManager);
        return {successText(result.preserved), true};
    } catch (...) {
        return failed(std::current_exception());
    }
}

} // namespace zarpel
