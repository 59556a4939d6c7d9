#pragma once

#include "platform/workspace.h"

namespace zarpel::platform {

// Applications by bundle identifier through NSWorkspace and NSRunningApplication.
class MacWorkspace final : public Workspace {
public:
    // URLForApplicationWithBundleIdentifier:
    std::optional<Location> applicationLocation(std::string_view bundleIdentifier) override;
    // runningApplicationsWithBundleIdentifier:
    std::vector<int> runningProcesses(std::string_view bundleIdentifier) override;
    // openApplicationAtURL:configuration:completionHandler:
    void launchApplication(const Location& application) override;
    // openURL:
    bool openWebPage(std::string_view url) override;
};

} // namespace zarpel::platform
