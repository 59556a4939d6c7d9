#include "platform/location.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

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

TEST(Location, ExtensionIsTheTextAfterTheLastDotOfTheLastComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/a/zarpel.xml", "xml"}, {"/a/OLD.XML", "XML"},     {"/a/x.xml.bak", "bak"},
        {"/a/noextension", ""},   {"/a.d/noextension", ""},  {"/a/trailing.", ""},
        {"/a/.xml", "xml"},       {"/a/folder.xml/", "xml"}, {"/", ""},
    };
    for (const auto& [path, extension] : cases) {
        EXPECT_EQ(Location(path).extension(), extension) << path;
    }
}

TEST(Location, RelativePathsAreResolvedAgainstTheWorkingFolder)
{
    const Location relative("some/where");
    EXPECT_EQ(relative.path().front(), '/');
    EXPECT_TRUE(relative.path().ends_with("/some/where"));
}

// A panel's answer carries the system's grant for exactly that location: copies keep it, a
// location derived from it does not, and it plays no part in equality.
TEST(Location, AGrantStaysWithCopiesOnly)
{
    struct Grant final : Location::Grant {};
    const auto grant = std::make_shared<Grant>();
    const Location answered = Location::directory("/home/u/Documents").granted(grant);
    const std::vector<Location> copies{answered};
    EXPECT_EQ(copies.front().grant(), grant.get());
    EXPECT_EQ(answered, Location::directory("/home/u/Documents"));
    EXPECT_EQ(Location::directory("/home/u/Documents").grant(), nullptr);
    EXPECT_EQ(answered.standardized().grant(), nullptr);
    EXPECT_EQ(answered.appending("wef", true).grant(), nullptr);
    EXPECT_EQ(answered.parent().grant(), nullptr);
}

} // namespace
