#pragma once

#include "platform/workspace.h"

namespace platform {

// The workspace on a Linux desktop. An application's bundle identifier names its desktop entry,
// "<identifier>.desktop", found through the XDG data folders by GIO; the entry's file is the
// application's location. Its running instances are the current user's processes whose
// executable (from /proc) is the entry's program: TryExec, or else the first word of Exec,
// resolved through PATH, compared as canonical paths.
class LinuxWorkspace final : public Workspace {
public:
    std::optional<Location> urlForApplication(std::string_view bundleIdentifier) override;
    std::vector<int> runningApplications(std::string_view bundleIdentifier) override;
    void openApplication(const Location& application) override;
    bool openURL(std::string_view url) override;
};

} // namespace platform
