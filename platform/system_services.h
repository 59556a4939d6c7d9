#pragma once

#include "platform/services.h"

#include <memory>

namespace platform {

// The real services of the system the program is built for, owned together for the life of the
// program. Each system's folder defines it (platform/linux/, platform/macos/); the build links
// the one for the system at hand.
class SystemServices {
public:
    SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;
    ~SystemServices();

    Services services();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace platform
