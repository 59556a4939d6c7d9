#pragma once

#include "platform/access_grants.h"
#include "platform/bundle.h"
#include "platform/linux_workspace.h"
#include "platform/services.h"

namespace platform {

// The real platform services on Linux, owned together for the life of the program.
class LinuxServices {
public:
    Services services();

private:
    LinuxWorkspace workspace_;
    MainBundle mainBundle_;
    NoAccessGrants accessGrants_;
};

} // namespace platform
