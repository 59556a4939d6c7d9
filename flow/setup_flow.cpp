#include "flow/setup_flow.h"

#include "engine/zarpel_setup.h"
#include "flow/failure_text.h"
#include "flow/powerpoint_folder_selection.h"
#include "settings.h"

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

// A failure as the status tells it. Should even that fail (no memory for the text), the status
// stays as it was.
SetupOutcome failed(const std::exception_ptr& failure) noexcept
{
    try {
        return stopped(failureStatus(failure));
    } catch (...) {
        return {};
    }
}

// Ends the access begun to the chosen folder when the run ends, however it ends.
class AccessScope {
public:
    AccessScope(platform::AccessGrants& grants, const platform::Location& location)
        : grants_(grants)
        , location_(location)
        , begun_(grants.startAccessingSecurityScopedResource(location))
    {
    }
    AccessScope(const AccessScope&) = delete;
    AccessScope& operator=(const AccessScope&) = delete;
    ~AccessScope()
    {
        if (!begun_) {
            return;
        }
        try {
            grants_.stopAccessingSecurityScopedResource(location_);
        } catch (...) {
            // Nothing more can be done about it; the run's own outcome is what the user sees.
        }
    }

private:
    platform::AccessGrants& grants_;
    const platform::Location& location_;
    bool begun_;
};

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
    if (!workspace.urlForApplication(powerPointBundleIdentifier)) {
        return stopped("Install and open Microsoft PowerPoint once, then return to Zarpel setup.");
    }
    if (!workspace.runningApplications(powerPointBundleIdentifier).empty()) {
        return stopped(
            "Save your presentation and quit PowerPoint, then click Set up Zarpel again.");
    }
    const platform::Location expected =
        services_.fileManager.homeDirectoryForCurrentUser().appending(documentsPath, true);
    // Only a folder known to be missing stops the run. Where looking is not permitted (a
    // sandbox may refuse to look into another app's container), the panel decides: confirming
    // the folder there is what grants access to it.
    if (services_.fileManager.existence(expected) == platform::Existence::missing) {
        return stopped("Open PowerPoint once so it can prepare its folders, then quit it and "
                       "return here.");
    }
    const auto chosen = chooseDocuments(expected, services_.makeOpenPanel);
    if (!chosen) {
        return stopped("Setup cancelled. No add-in files were changed.");
    }
    if (chosen->standardized().path() != expected.standardized().path()) {
        return stopped("macOS opened a different folder. No files were changed. Please contact " +
                       support() + " so we can help complete setup.");
    }
    const AccessScope access(services_.accessGrants, *chosen);
    return installFiles(chosen->appending("wef", true));
}

SetupOutcome SetupFlow::installFiles(const platform::Location& in) noexcept
{
    try {
        const auto resources = services_.mainBundle.resourceURL();
        if (!resources) {
            return {};
        }
        platform::Workspace& workspace = services_.workspace;
        const SetupResult result = ZarpelSetup::install(
            *resources, in,
            [&workspace] {
                return !workspace.runningApplications(powerPointBundleIdentifier).empty();
            },
            services_.fileManager);
        return {successText(result.preserved), true};
    } catch (...) {
        return failed(std::current_exception());
    }
}
