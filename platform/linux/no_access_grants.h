#pragma once

#include "platform/access_grants.h"

namespace platform {

// Linux has no access grants: access is never begun, so there is nothing to end.
class NoAccessGrants final : public AccessGrants {
public:
    bool startAccessingSecurityScopedResource(const Location&) override { return false; }
    void stopAccessingSecurityScopedResource(const Location&) override {}
};

} // namespace platform
