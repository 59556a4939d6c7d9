#include "platform/system_services.h"

#include "platform/macos/macos_bundle.h"
#include "platform/macos/macos_folder_panel.h"
#include "platform/macos/macos_workspace.h"
#include "platform/macos/sandbox_home.h"
#include "platform/posix/posix_file_manager.h"

namespace zarpel::platform {

// The Mac program's services: NSWorkspace, the app bundle, NSOpenPanel, and the POSIX file layer
// with the user's own home, outside the App Sandbox's container.
SystemServices makeSystemServices()
{
    PosixOptions options;
    options.homeRule = homeOutsideSandbox;
    return {std::make_unique<PosixFileManager>(std::move(options)),
            std::make_unique<MacWorkspace>(), std::make_unique<MacMainBundle>(),
            std::make_unique<MacFolderPanel>()};
}

} // namespace zarpel::platform
