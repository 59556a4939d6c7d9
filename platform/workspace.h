#pragma once

#include "platform/location.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// Applications by bundle identifier, and the desktop's default handlers. Every query asks the
// system afresh; nothing is cached here.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The installed application with this identifier, or none
    // (URLForApplicationWithBundleIdentifier:).
    virtual std::optional<Location> urlForApplication(std::string_view bundleIdentifier) = 0;
    // The process ids of the current user's running instances
    // (runningApplicationsWithBundleIdentifier:).
    virtual std::vector<int> runningApplications(std::string_view bundleIdentifier) = 0;
    // Starts the application and returns at once; the outcome is not awaited or reported. When
    // it runs already, no second instance is started: macOS brings the running one to the front
    // (openApplicationAtURL:configuration:completionHandler:).
    virtual void openApplication(const Location& application) = 0;
    // Hands the URL to the desktop's default handler; true when it was accepted (openURL:).
    virtual bool openURL(std::string_view url) = 0;
};

} // namespace platform
