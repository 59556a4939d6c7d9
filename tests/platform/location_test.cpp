#include "platform/location.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::Location;

struct StandardizeCase {
    const char* given;
    const char* standardized;
};

TEST(Location, StandardizedDropsDotsFoldsParentsAndSeparators)
{
    const StandardizeCase cases[] = {
        {"/", "/"},
        {"/a/b", "/a/b"},
        {"/a/b/", "/a/b"},
        {"/a//b///c", "/a/b/c"},
        {"/a/./b/.", "/a/b"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/c/../..", "/a"},
        {"/..", "/"},
        {"/../a", "/a"},
        {"//", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Location(c.given).standardized().path(), c.standardized) << c.given;
    }
}

TEST(Location, PathTextHasNoTrailingSeparatorAndAFolderMark)
{
    EXPECT_EQ(Location("/a/b/").path(), "/a/b");
    EXPECT_TRUE(Location("/a/b/").isDirectory());
    EXPECT_FALSE(Location("/a/b").isDirectory());
    EXPECT_TRUE(Location("/").isDirectory());
    EXPECT_EQ(Location("/").path(), "/");
}

TEST(Location, EqualityIsOfWholeLocations)
{
    EXPECT_EQ(Location::directory("/a/b"), Location("/a/b/"));
    EXPECT_NE(Location::directory("/a/b"), Location("/a/b"));
    EXPECT_NE(Location::directory("/a/./b"), Location::directory("/a/b"));
    EXPECT_EQ(Location::directory("/a/./b").standardized(), Location::directory("/a/b"));
}

TEST(Location, ChildParentAndLastComponent)
{
    EXPECT_EQ(Location::directory("/").appending("usr").path(), "/usr");
    EXPECT_EQ(Location::directory("/home/u").appending("Library/Containers", true),
              Location::directory("/home/u/Library/Containers"));
    EXPECT_EQ(Location("/a/b/c.xml").parent(), Location::directory("/a/b"));
    EXPECT_EQ(Location("/a").parent(), Location::directory("/"));
    EXPECT_EQ(Location("/").parent(), Location::directory("/"));
    EXPECT_EQ(Location("/a/b.xml").lastComponent(), "b.xml");
}

// A location is a value: a path that is not absolute is refused, never resolved against a
// working folder that the process happens to have.
TEST(Location, APathThatIsNotAbsoluteIsRefused)
{
    for (const char* path : {"some/where", "", "./a", "~/Documents"}) {
        EXPECT_THROW(Location{path}, std::invalid_argument) << path;
    }
}

} // namespace

} // namespace zarpel
