#include "app/shared/side_actions.h"

#include "flow/setup_flow.h"
#include "platform/file_error.h"
#include "settings.h"

namespace zarpel {

void openPowerPoint(platform::Workspace& workspace)
{
    if (const auto application = workspace.applicationLocation(powerPointBundleIdentifier)) {
        workspace.launchApplication(*application);
    }
}

void openHelp(platform::Workspace& workspace)
{
    workspace.openWebPage(settings::helpPageURL);
}

std::optional<platform::Bytes> pictureBytes(platform::Bundle& bundle, platform::FileManager& files)
{
    const auto file = bundle.findResource("exchange.png", files);
    if (!file) {
        return std::nullopt;
    }
    try {
        return files.readWholeFile(*file);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

} // namespace zarpel
