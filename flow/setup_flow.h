#pragma once

#include "platform/location.h"
#include "platform/services.h"

#include <optional>
#include <string>
#include <string_view>

namespace zarpel {

// Microsoft PowerPoint, as the workspace knows it.
inline constexpr std::string_view powerPointBundleIdentifier = "com.microsoft.Powerpoint";

// What a setup run tells the user.
struct SetupOutcome {
    // The new status text; none leaves the status as it was.
    std::optional<std::string> status;
    // Setup is done: "Set up Zarpel" gives way to "Open PowerPoint".
    bool installed = false;

    bool operator==(const SetupOutcome&) const = default;
};

// The "Set up Zarpel" run, over the platform's interfaces only: the PowerPoint checks, the
// folder question, access to the chosen folder and the engine. The window shows what it answers.
class SetupFlow {
public:
    explicit SetupFlow(platform::Services services)
        : services_(services)
    {
    }

    // The whole run. Each check that fails ends it with its text, before the panel is shown or
    // any file is touched; access begun to the chosen folder is ended before it returns. Never
    // throws: whatever fails anywhere in the run, the platform's services included, becomes
    // the outcome's text.
    SetupOutcome install() noexcept;
    // Runs the engine from the program's resources into `in` and words its outcome. Without a
    // resource folder nothing runs and the status stays as it was. Never throws.
    SetupOutcome installFiles(const platform::Location& in) noexcept;

private:
    SetupOutcome checkAndInstall();

    platform::Services services_;
};

} // namespace zarpel
