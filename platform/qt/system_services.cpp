#include "platform/system_services.h"

#include "platform/linux/linux_workspace.h"
#include "platform/linux/main_bundle.h"
#include "platform/posix/posix_file_manager.h"
#include "platform/qt/qt_folder_panel.h"

namespace zarpel::platform {

// The Linux program's services: the desktop's applications and the resources beside the
// executable, the POSIX file layer, and the panel in Qt widgets.
SystemServices makeSystemServices()
{
    auto files = std::make_unique<PosixFileManager>();
    auto bundle = std::make_unique<MainBundle>(*files);
    return {std::move(files), std::make_unique<LinuxWorkspace>(), std::move(bundle),
            std::make_unique<QtFolderPanel>()};
}

} // namespace zarpel::platform
