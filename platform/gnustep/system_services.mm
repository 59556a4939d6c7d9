#include "platform/system_services.h"

#include "platform/linux/linux_workspace.h"
#include "platform/macos/macos_bundle.h"
#include "platform/macos/macos_folder_panel.h"
#include "platform/macos/sandbox_home.h"
#include "platform/posix/posix_file_manager.h"

namespace zarpel::platform {

// The Mac program on GNUstep: its own bundle and panel over GNUstep's AppKit, the Linux desktop's
// applications (GNUstep's NSWorkspace finds none by bundle identifier), and the POSIX file
// layer with the Mac's home rule.
SystemServices makeSystemServices()
{
    PosixOptions options;
    options.homeRule = homeOutsideSandbox;
    return {std::make_unique<PosixFileManager>(std::move(options)),
            std::make_unique<LinuxWorkspace>(), std::make_unique<MacMainBundle>(),
            std::make_unique<MacFolderPanel>()};
}

} // namespace zarpel::platform
