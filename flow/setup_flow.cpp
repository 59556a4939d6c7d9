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

} // namespace

SetupOutcome SetupFlow::install()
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
    if (!services_.fileManager.fileExists(expected)) {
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
    const bool accessBegun = services_.accessGrants.startAccessingSecurityScopedResource(*chosen);
    SetupOutcome outcome = installFiles(chosen->appending("wef", true));
    if (accessBegun) {
        services_.accessGrants.stopAccessingSecurityScopedResource(*chosen);
    }
    return outcome;
}

SetupOutcome SetupFlow::installFiles(const platform::Location& in)
{
    const auto resources = services_.mainBundle.resourceURL();
    if (!resources) {
        return {};
    }
    platform::Workspace& workspace = services_.workspace;
    try {
        const SetupResult result = ZarpelSetup::install(
            *resources, in,
            [&workspace] {
                return !workspace.runningApplications(powerPointBundleIdentifier).empty();
            },
            services_.fileManager);
        return {successText(result.preserved), true};
    } catch (...) {
        return stopped(failureText(std::current_exception()) + "\nIf you need help: " + support() +
                       ".");
    }
}
