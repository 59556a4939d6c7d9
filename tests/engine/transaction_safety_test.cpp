// The install transaction as an adversary meets it: a crash at every moment, folders swapped for
// links while it runs, and entries far larger than any manifest.
#include "engine/zarpel_setup.h"
#include "platform/posix/posix_file_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/real_file_manager.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

namespace fs = std::filesystem;
using platform::PosixOptions;
using test_support::EngineFolders;
using test_support::inChild;
using test_support::notRunning;
using test_support::shippedManifest;
using test_support::snapshot;
using test_support::Snapshot;

struct CrashCase {
    const char* name;
    PosixOptions::Publication publication;
    bool destinationExists;
};

void PrintTo(const CrashCase& crash, std::ostream* out)
{
    *out << crash.name;
}

class CrashSweep : public ::testing::TestWithParam<CrashCase> {};

// Kills an install at each change it makes to the disk in turn, then runs a second install in
// the same home: it must complete, both manifests must be whole, and nothing else of the first
// run's may remain.
TEST_P(CrashSweep, ASecondRunAfterACrashAtAnyMomentCompletes)
{
    const CrashCase& crash = GetParam();
    int at = 1;
    for (;; ++at) {
        SCOPED_TRACE("killed before change " + std::to_string(at));
        EngineFolders folders;
        if (crash.destinationExists) {
            folders.temp.write("Documents/wef/other.xml", test_support::foreignManifest());
        }
        const int ended = inChild([&] {
            int changes = 0;
            PosixOptions options;
            options.publication = crash.publication;
            options.beforeChange = [&] {
                if (++changes == at) {
                    ::raise(SIGKILL);
                }
            };
            platform::PosixFileManager files(options);
            ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
            return 0;
        });
        if (ended == 0) {
            break;
        }
        ASSERT_EQ(ended, -SIGKILL);

        SetupResult second;
        ASSERT_NO_THROW(second = ZarpelSetup::install(folders.resources, folders.destination,
                                                      notRunning, test_support::realFileManager()));
        EXPECT_EQ(second.installed + second.preserved, 2);
        for (const auto& [name, kind] : snapshot(folders.destinationPath())) {
            if (name == "zarpel.xml" || name == "zarpel_presenter.xml") {
                EXPECT_EQ(kind, "file:" + shippedManifest(name)) << name;
            } else {
                // A hidden temporary that a crash left is removed by the second run.
                EXPECT_EQ(name, "other.xml") << "left behind";
            }
        }
    }
    EXPECT_GT(at, 6) << "the sweep never reached the writes";
}

INSTANTIATE_TEST_SUITE_P(
    Install, CrashSweep,
    ::testing::Values(
        CrashCase{"UnnamedFile", PosixOptions::Publication::unnamedFile, false},
        CrashCase{"UnnamedFileExisting", PosixOptions::Publication::unnamedFile, true},
        CrashCase{"HiddenTemporary", PosixOptions::Publication::hiddenTemporary, false},
        CrashCase{"HiddenTemporaryExisting", PosixOptions::Publication::hiddenTemporary, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder of the destination's chain moved away and replaced by a link to another party's
// folder, from the second question whether PowerPoint runs, just before the first change.
struct Swap {
    const char* name;
    const char* swapped;  // relative to the engine folders' root
    const char* existing; // made before the install, relative to the root
};

TEST(Install, AFolderSwappedForALinkAfterTheCheckSendsNothingElsewhere)
{
    const Swap swaps[] = {
        {"the destination", "Documents/wef", "Documents/wef"},
        {"an ancestor", "Documents", "Documents/wef"},
        {"the parent of a destination still to be made", "Documents", "Documents"},
    };
    for (const auto& swap : swaps) {
        SCOPED_TRACE(swap.name);
        EngineFolders folders;
        folders.temp.makeFolder(swap.existing);
        const fs::path root = folders.temp.path();
        folders.temp.write("elsewhere/wef/zarpel.xml", "another party's");
        folders.temp.write("elsewhere/zarpel.xml", "another party's");
        const Snapshot theirs = snapshot(root / "elsewhere");
        int calls = 0;
        const auto swapOnSecondCall = [&] {
            if (++calls == 2) {
                fs::rename(root / swap.swapped, root / "moved");
                const bool ancestor = std::string_view(swap.swapped) == "Documents";
                fs::create_symlink(ancestor ? root / "elsewhere" : root / "elsewhere/wef",
                                   root / swap.swapped);
            }
            return false;
        };
        ZarpelSetup::install(folders.resources, folders.destination, swapOnSecondCall,
                             test_support::realFileManager());
        EXPECT_EQ(snapshot(root / "elsewhere"), theirs);
        const fs::path written =
            std::string_view(swap.swapped) == "Documents" ? root / "moved/wef" : root / "moved";
        EXPECT_EQ(snapshot(written),
                  (Snapshot{{"zarpel.xml", "file:" + shippedManifest("zarpel.xml")},
                            {"zarpel_presenter.xml",
                             "file:" + shippedManifest("zarpel_presenter.xml")}}));
    }
}

// The swap comes while the first file is flushed, and the second file's name is taken in the
// folder that was checked: the rollback removes this call's file there, and nothing of the other
// party's, whose folder now stands at the same path.
TEST(Install, ARollbackAfterASwapRemovesOnlyThisCallsFile)
{
    EngineFolders folders;
    const fs::path root = folders.temp.path();
    folders.temp.makeFolder("Documents/wef");
    folders.temp.write("elsewhere/zarpel.xml", "another party's");
    int changes = 0;
    PosixOptions options;
    options.beforeChange = [&] {
        // 1: create the first file, 2: write, 3: flush it
        if (++changes == 3) {
            fs::rename(root / "Documents/wef", root / "moved");
            fs::create_symlink(root / "elsewhere", root / "Documents/wef");
            folders.temp.write("moved/zarpel_presenter.xml", "theirs");
        }
    };
    platform::PosixFileManager files(options);
    EXPECT_THROW(ZarpelSetup::install(folders.resources, folders.destination, notRunning, files),
                 platform::FileError);
    EXPECT_EQ(snapshot(root / "elsewhere"), (Snapshot{{"zarpel.xml", "file:another party's"}}));
    EXPECT_EQ(snapshot(root / "moved"), (Snapshot{{"zarpel_presenter.xml", "file:theirs"}}));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

// A 40 GB sparse entry, with the install's address space limited to 256 MB: the entry is
// ignored as unreadable and the install succeeds.
TEST(Install, AHugeEntryIsIgnoredWithinASmallAddressSpace)
{
    if (addressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
    }
#ifdef __APPLE__
    GTEST_SKIP() << "macOS does not enforce an address-space limit";
#endif
    EngineFolders folders;
    const auto big = folders.temp.write("Documents/wef/big.xml", "<OfficeApp><Id>");
    ASSERT_EQ(::truncate(big.path().c_str(), 40LL << 30), 0);
    const int ended = inChild([&] {
        const rlimit limit{256 << 20, 256 << 20};
        ::setrlimit(RLIMIT_AS, &limit);
        const SetupResult result = ZarpelSetup::install(
            folders.resources, folders.destination, notRunning, test_support::realFileManager());
        return result == SetupResult{2, 0} ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << "1: another result, 99: the install failed";
}

} // namespace

} // namespace zarpel
