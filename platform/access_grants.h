#pragma once

#include "platform/location.h"

namespace platform {

// Access to a location that the user granted through the folder panel.
class AccessGrants {
public:
    virtual ~AccessGrants() = default;

    // True when access was begun and must later be ended.
    virtual bool startAccessingSecurityScopedResource(const Location& location) = 0;
    virtual void stopAccessingSecurityScopedResource(const Location& location) = 0;
};

} // namespace platform
