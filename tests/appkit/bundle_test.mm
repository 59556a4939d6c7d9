#include "platform/macos/macos_bundle.h"
#include "tests/support/real_file_manager.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

// The tests run from an application folder of their own, whose resources the build copied in:
// "Contents/Resources" in a Mac bundle, "Resources" in a GNUstep application folder.
TEST(MacBundle, FindsTheResourcesOfTheApplicationItRunsIn)
{
    platform::MacMainBundle bundle;
    const auto folder = bundle.resourceFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory());
    const std::string path = std::filesystem::canonical(folder->path()).string();
#ifdef GNUSTEP
    const auto executable = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(path, (executable.parent_path() / "Resources").string());
#endif
    platform::FileManager& files = test_support::realFileManager();
    for (const std::string name : {"zarpel.xml", "zarpel_presenter.xml", "exchange.png"}) {
        const auto resource = bundle.findResource(name, files);
        ASSERT_TRUE(resource.has_value()) << name;
        EXPECT_EQ(resource->path(), folder->path() + "/" + name);
    }
    EXPECT_FALSE(bundle.findResource("missing.png", files).has_value());
}

} // namespace
} // namespace zarpel
