#pragma once

#include "platform/access_grants.h"
#include "platform/macos/panel_answers.h"

#include <memory>

namespace platform {

// Security-scoped access to a folder that the user chose in the panel.
class SecurityScopedAccessGrants final : public AccessGrants {
public:
    explicit SecurityScopedAccessGrants(std::shared_ptr<PanelAnswers> answers)
        : answers_(std::move(answers))
    {
    }

    bool startAccessingSecurityScopedResource(const Location& location) override;
    void stopAccessingSecurityScopedResource(const Location& location) override;

private:
    std::shared_ptr<PanelAnswers> answers_;
};

} // namespace platform
