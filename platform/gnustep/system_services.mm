#include "platform/system_services.h"

#include "platform/linux/linux_workspace.h"
#include "platform/macos/macos_access_grants.h"
#include "platform/macos/macos_bundle.h"
#include "platform/macos/macos_open_panel.h"
#include "platform/posix/posix_file_manager.h"

namespace platform {

struct SystemServices::Parts {
    LinuxWorkspace workspace;
    MacMainBundle mainBundle;
    SecurityScopedAccessGrants accessGrants;
};

SystemServices::SystemServices()
    : parts_(std::make_unique<Parts>())
{
}

SystemServices::~SystemServices() = default;

Services SystemServices::services()
{
    return Services{parts_->workspace, parts_->mainBundle, defaultFileManager(),
                    parts_->accessGrants, [] { return std::make_unique<MacOpenPanel>(); }};
}

} // namespace platform
