#include "engine/zarpel_setup.h"
#include "flow/powerpoint_folder_selection.h"
#include "flow/setup_app.h"
#include "settings.h"

#include <QLabel>
#include <QPushButton>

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

void show(QLabel* status, const std::string& text)
{
    status->setText(QString::fromStdString(text));
}

} // namespace

void SetupApp::install()
{
    platform::Workspace& workspace = services.workspace;
    if (!workspace.urlForApplication(powerPointBundleIdentifier)) {
        return show(status,
                    "Install and open Microsoft PowerPoint once, then return to Zarpel setup.");
    }
    if (!workspace.runningApplications(powerPointBundleIdentifier).empty()) {
        return show(status,
                    "Save your presentation and quit PowerPoint, then click Set up Zarpel again.");
    }
    const platform::Location expected =
        services.fileManager.homeDirectoryForCurrentUser().appending(documentsPath, true);
    if (!services.fileManager.fileExists(expected)) {
        return show(status, "Open PowerPoint once so it can prepare its folders, then quit it and "
                            "return here.");
    }
    const auto chosen = chooseDocuments(expected, services.makeOpenPanel);
    if (!chosen) {
        return show(status, "Setup cancelled. No add-in files were changed.");
    }
    if (chosen->standardized().path() != expected.standardized().path()) {
        return show(status, "macOS opened a different folder. No files were changed. Please "
                            "contact " +
                                support() + " so we can help complete setup.");
    }
    const bool accessBegun = services.accessGrants.startAccessingSecurityScopedResource(*chosen);
    installFiles(chosen->appending("wef", true));
    if (accessBegun) {
        services.accessGrants.stopAccessingSecurityScopedResource(*chosen);
    }
}

void SetupApp::installFiles(const platform::Location& in)
{
    const auto resources = services.mainBundle.resourceURL();
    if (!resources) {
        return;
    }
    platform::Workspace& workspace = services.workspace;
    SetupResult result;
    try {
        result = ZarpelSetup::install(
            *resources, in,
            [&workspace] {
                return !workspace.runningApplications(powerPointBundleIdentifier).empty();
            },
            services.fileManager);
    } catch (const std::exception& error) {
        show(status, std::string(error.what()) + "\nIf you need help: " + support() + ".");
        return;
    }
    show(status, successText(result.preserved));
    installButton->hide();
    openButton->show();
}
