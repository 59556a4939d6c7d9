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

// Linux has no access grants: access is never begun, so there is nothing to end.
class NoAccessGrants final : public AccessGrants {
public:
    bool startAccessingSecurityScopedResource(const Location&) override { return false; }
    void stopAccessingSecurityScopedResource(const Location&) override {}
};

} // namespace platform
