#pragma once

#include "platform/location.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zarpel::platform {

// Applications known by their bundle identifier, and the desktop's web browser. Every question
// asks the system afresh; nothing is cached here.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Where the application with this identifier is installed, or none.
    virtual std::optional<Location> applicationLocation(std::string_view bundleIdentifier) = 0;
    // The process ids of the current user's running instances of the application.
    virtual std::vector<int> runningProcesses(std::string_view bundleIdentifier) = 0;
    // Starts the application found at `application` and returns at once; the outcome is not
    // awaited or reported. When it runs already, no second instance is started: the running
    // one is brought to the front.
    virtual void launchApplication(const Location& application) = 0;
    // Opens the web page in the user's default browser; true when the desktop accepted it.
    virtual bool openWebPage(std::string_view url) = 0;
};

} // namespace zarpel::platform
