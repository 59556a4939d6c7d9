#pragma once

#include "platform/workspace.h"

namespace zarpel::platform {

// The workspace on a Linux desktop. An application's bundle identifier names its desktop entry,
// "<identifier>.desktop", found through the XDG data folders by GIO; the entry's file is the
// application's location. Its running instances are the current user's processes whose
// executable (from /proc) is the entry's program: TryExec, or else the first word of Exec,
// resolved through PATH, compared as canonical paths.
class LinuxWorkspace final : public Workspace {
public:
    std::optional<Location> applicationLocation(std::string_view bundleIdentifier) override;
    std::vector<int> runningProcesses(std::string_view bundleIdentifier) override;
    void launchApplication(const Location& application) override;
    bool openWebPage(std::string_view url) override;
};

} // namespace zarpel::platform
