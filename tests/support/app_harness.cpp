#include "tests/support/app_harness.h"

#include "platform/posix/posix_file_manager.h"

namespace testing_support {

AppHarness::AppHarness(std::optional<platform::Location> resources)
    : app(platform::Services{workspace, bundle, platform::defaultFileManager(), access,
                             [this] { return std::make_unique<FakeOpenPanel>(panel); }})
{
    bundle.folder = std::move(resources);
    app.applicationDidFinishLaunching();
}

platform::Location AppHarness::projectResources()
{
    return platform::Location::directory(ZARPEL_RESOURCES_DIR);
}

} // namespace testing_support
