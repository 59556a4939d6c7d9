#include "platform/system_services.h"

#include "platform/linux/linux_workspace.h"
#include "platform/linux/main_bundle.h"
#include "platform/linux/no_access_grants.h"
#include "platform/posix/posix_file_manager.h"
#include "platform/qt/qt_open_panel.h"

namespace platform {

struct SystemServices::Parts {
    LinuxWorkspace workspace;
    MainBundle mainBundle{defaultFileManager()};
    NoAccessGrants accessGrants;
};

SystemServices::SystemServices()
    : parts_(std::make_unique<Parts>())
{
}

SystemServices::~SystemServices() = default;

Services SystemServices::services()
{
    return Services{parts_->workspace, parts_->mainBundle, defaultFileManager(),
                    parts_->accessGrants, [] { return std::make_unique<QtOpenPanel>(); }};
}

} // namespace platform
