#include "platform/macos/macos_bundle.h"
#include "platform/posix/posix_file_manager.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// The tests run from an application folder of their own, whose resources the build copied in:
// "Contents/Resources" in a Mac bundle, "Resources" in a GNUstep application folder.
TEST(MacBundle, FindsTheResourcesOfTheApplicationItRunsIn)
{
    platform::MacMainBundle bundle;
    const auto folder = bundle.resourceURL();
    ASSERT_TRUE(folder.has_value());
    EXPECT_TRUE(folder->isDirectory());
    const std::string path = std::filesystem::canonical(folder->path()).string();
#ifdef GNUSTEP
    const auto executable = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(path, (executable.parent_path() / "Resources").string());
#endif
    platform::FileManager& files = platform::defaultFileManager();
    for (const auto* name : {"zarpel", "zarpel_presenter"}) {
        const auto manifest = bundle.urlForResource(name, "xml", files);
        ASSERT_TRUE(manifest.has_value()) << name;
        EXPECT_EQ(manifest->path(), folder->path() + "/" + name + ".xml");
    }
    EXPECT_TRUE(bundle.urlForResource("exchange", "png", files).has_value());
    EXPECT_FALSE(bundle.urlForResource("missing", "png", files).has_value());
}

} // namespace
