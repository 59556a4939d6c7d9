#pragma once

#include "platform/workspace.h"

namespace platform {

// Applications by bundle identifier through NSWorkspace and NSRunningApplication.
class MacWorkspace final : public Workspace {
public:
    std::optional<Location> urlForApplication(std::string_view bundleIdentifier) override;
    std::vector<int> runningApplications(std::string_view bundleIdentifier) override;
    void openApplication(const Location& application) override;
    bool openURL(std::string_view url) override;
};

} // namespace platform
