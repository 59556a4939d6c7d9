#pragma once

#include <string>

namespace zarpel::platform {

// The user's own home folder inside the App Sandbox, from the HOME variable and the user
// database's home of the account (either may be missing). HOME wins when it is an absolute path,
// except where it is a sandboxed app's own container: macOS sets HOME (and NSHomeDirectory) to
// "<account home>/Library/Containers/<app>/Data" inside the App Sandbox, while PowerPoint's
// container lies beside it, under the account's real home. "/" when neither is known. Plain C++,
// so that it is built and tested on every system.
std::string homeOutsideSandbox(const char* environmentHome, const char* accountHome);

} // namespace zarpel::platform
