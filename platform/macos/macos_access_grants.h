#pragma once

#include "platform/access_grants.h"

namespace platform {

// Security-scoped access to a folder that the user chose in the panel, begun and ended on the
// panel's own URL, which the location carries as its grant. A location without one was granted
// nothing: no access is begun.
class SecurityScopedAccessGrants final : public AccessGrants {
public:
    bool startAccessingSecurityScopedResource(const Location& location) override;
    void stopAccessingSecurityScopedResource(const Location& location) override;
};

} // namespace platform
