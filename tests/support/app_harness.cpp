#include "tests/support/app_harness.h"

#include "tests/support/real_file_manager.h"

namespace zarpel::test_support {

AppHarness::AppHarness(std::optional<platform::Location> resources)
    : app(platform::Services{workspace, bundle, realFileManager(), panel})
{
    bundle.folder = std::move(resources);
    app.applicationDidFinishLaunching();
}

platform::Location AppHarness::projectResources()
{
    return platform::Location::directory(ZARPEL_RESOURCES_DIR);
}

} // namespace zarpel::test_support
