#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "settings.h"
#include "tests/support/faulty_file_manager.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::Location;
using test_support::TempFolder;

const std::string redirected = "The PowerPoint setup folder is redirected. Contact " +
                               std::string(settings::supportAddress) +
                               " so we can preserve your existing setup.";

// checkPath is the engine's check of a location by path. The install does not call it: it
// refuses a link where it meets one, by opening each folder following none and reading each
// entry without following it, with checkPath's failure; Install.Scenarios holds a link at
// every level (the destination, its parent, a folder above, an entry) for both ways of opening.

// Whether checkPath refuses the location; any other outcome fails the test.
bool refused(const Location& location,
             platform::FileManager& files = test_support::realFileManager())
{
    try {
        ZarpelSetup::checkPath(location, files);
        return false;
    } catch (const SetupFailure& failure) {
        EXPECT_EQ(failure.message(), redirected);
        return true;
    }
}

TEST(CheckPath, RefusesALinkAtTheLocationOrAnyAncestor)
{
    TempFolder temp;
    temp.makeFolder("Containers/Data/Documents/wef");
    temp.makeFolder("elsewhere/wef");
    temp.makeLink("linked-wef", temp.path() / "Containers/Data/Documents/wef");
    temp.makeLink("linked-documents", temp.path() / "elsewhere");
    temp.makeLink("dangling", temp.path() / "missing");
    temp.write("Containers/Data/Documents/wef/zarpel.xml", "x");
    temp.makeLink("Containers/Data/Documents/wef/link.xml", temp.path() / "elsewhere/wef");

    const std::pair<const char*, bool> cases[] = {
        {"Containers/Data/Documents/wef", false},
        {"Containers/Data/Documents/wef/zarpel.xml", false},
        {"Containers/Data/Documents/wef/", false},
        {"Containers/./Data/Documents/./wef", false},
        {"Containers/Data/Documents/missing/deeper/wef", false},
        {"missing/also-missing", false},
        {"linked-wef", true},                   // the location itself, into the container
        {"linked-wef/", true},                  // trailing separator, same link
        {"linked-documents/wef", true},         // an ancestor
        {"linked-documents/missing/wef", true}, // an ancestor of something not there
        {"dangling", true},                     // dangling
        {"Containers/Data/Documents/wef/link.xml", true},
        {"elsewhere/../linked-wef/.", true}, // examined in standard form
    };
    for (const auto& [relative, expected] : cases) {
        EXPECT_EQ(refused(temp.location(relative)), expected) << relative;
    }
}

TEST(CheckPath, ALinkDirectlyBelowTheRootIsRefused)
{
    // Debian's merged /usr: /bin is a symbolic link to usr/bin.
    if (!std::filesystem::is_symlink("/bin") || std::filesystem::is_symlink("/usr/bin")) {
        GTEST_SKIP() << "needs a merged /usr";
    }
    EXPECT_TRUE(refused(Location("/bin")));
    EXPECT_TRUE(refused(Location("/bin/missing")));
    EXPECT_FALSE(refused(Location("/usr/bin")));
}

TEST(CheckPath, TheRootIsNeverExaminedAndEachComponentOnce)
{
    test_support::FaultyFileManager files;
    EXPECT_FALSE(refused(Location("/"), files));
    EXPECT_FALSE(refused(Location("/.."), files));
    EXPECT_EQ(files.operations(), 0);

    EXPECT_FALSE(refused(Location("/usr"), files));
    EXPECT_EQ(files.calls, std::vector<std::string>{"attributes /usr"});

    files.calls.clear();
    EXPECT_FALSE(refused(Location("/usr/share/missing"), files));
    EXPECT_EQ(files.calls, (std::vector<std::string>{"attributes /usr/share/missing",
                                                     "attributes /usr/share", "attributes /usr"}));
}

TEST(CheckPath, UnreadableAttributesAreSkipped)
{
    TempFolder temp;
    temp.makeFolder("real");
    const Location link = temp.makeLink("link", temp.path() / "real");
    test_support::FaultyFileManager files;
    EXPECT_TRUE(refused(link, files));
    // The same link, when its attributes cannot be read, counts as no link.
    files.failAt(files.operations() + 1, test_support::FaultyFileManager::Mode::once);
    EXPECT_FALSE(refused(link, files));
}

} // namespace

} // namespace zarpel
