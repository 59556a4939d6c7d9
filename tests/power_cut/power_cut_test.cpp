// Power losses at every moment of an install, on a file system of our own that keeps only what
// was flushed (power_cut_fs): a second run on what survived must complete with both manifests
// whole and nothing foreign lost, in each way of publishing, and a finished run must survive a
// power loss whole.
#include "engine/zarpel_setup.h"
#include "platform/posix/posix_file_manager.h"
#include "settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/real_file_manager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

namespace fs = std::filesystem;
using platform::PosixOptions;
using test_support::EngineFolders;
using test_support::notRunning;
using test_support::shippedManifest;
using test_support::snapshot;
using test_support::Snapshot;

// Why FUSE cannot be used here, or empty when it can.
std::string fuseUnusable()
{
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    }
    ::close(fd);
    return {};
}

// power_cut_fs mounted on a folder of its own for as long as this object lives.
class PowerCutMount {
public:
    explicit PowerCutMount(const std::vector<std::string>& flags)
        : point_(temp_.makeFolder("mount").path())
    {
        struct stat before {};
        ::stat(point_.c_str(), &before);
        server_ = ::fork();
        if (server_ == 0) {
            std::vector<std::string> words{ZARPEL_POWER_CUT_FS, point_.string()};
            words.insert(words.end(), flags.begin(), flags.end());
            std::vector<char*> argv;
            argv.reserve(words.size() + 1);
            for (auto& word : words) {
                argv.push_back(word.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        // Mounted once the folder is on another device; the server's end is the other way out.
        for (int tries = 0; tries < 1000 && !mounted_; ++tries) {
            struct stat now {};
            mounted_ = ::stat(point_.c_str(), &now) == 0 && now.st_dev != before.st_dev;
            int status = 0;
            if (!mounted_ && ::waitpid(server_, &status, WNOHANG) == server_) {
                server_ = -1;
                break;
            }
            if (!mounted_) {
                ::usleep(5000);
            }
        }
    }
    PowerCutMount(const PowerCutMount&) = delete;
    PowerCutMount& operator=(const PowerCutMount&) = delete;
    ~PowerCutMount()
    {
        if (mounted_) {
            ::umount2(point_.c_str(), MNT_DETACH);
        }
        if (server_ > 0) {
            int status = 0;
            ::kill(server_, SIGTERM);
            ::waitpid(server_, &status, 0);
        }
    }

    bool mounted() const { return mounted_; }
    const fs::path& path() const { return point_; }

    // Everything not flushed is lost, as the file system's control file makes it.
    void cutPower() const
    {
        const int fd =
            ::open((point_ / ".power-cut").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_LT(fd, 0) << "the control file was made as a file";
        ASSERT_EQ(errno, ECANCELED) << std::strerror(errno);
    }

private:
    test_support::TempFolder temp_;
    fs::path point_;
    pid_t server_ = -1;
    bool mounted_ = false;
};

// Flushes a file's bytes or a folder's entries.
void flush(const fs::path& item)
{
    const int fd = ::open(item.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << item;
    EXPECT_EQ(::fsync(fd), 0) << item;
    ::close(fd);
}

struct Cut {
    const char* name;
    PosixOptions::Publication publication;
    std::vector<std::string> flags;
    bool destinationExists;
};

void PrintTo(const Cut& cut, std::ostream* out)
{
    *out << cut.name;
}

class PowerCut : public ::testing::TestWithParam<Cut> {};

TEST_P(PowerCut, ASecondRunOnWhatSurvivedCompletes)
{
    if (const std::string why = fuseUnusable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const Cut& cut = GetParam();
    const PowerCutMount mount(cut.flags);
    ASSERT_TRUE(mount.mounted()) << "power_cut_fs did not mount";
    const EngineFolders folders; // its resources, on the real disk
    Snapshot expected{
        {"zarpel.xml", "file:" + shippedManifest("zarpel.xml")},
        {"zarpel_presenter.xml", "file:" + shippedManifest("zarpel_presenter.xml")},
    };
    if (cut.destinationExists) {
        expected["other.xml"] = "file:" + test_support::foreignManifest();
    }
    int at = 1;
    for (;; ++at) {
        SCOPED_TRACE("power lost before change " + std::to_string(at));
        const fs::path home = mount.path() / ("home" + std::to_string(at));
        const fs::path wef = home / "Documents/wef";
        fs::create_directories(cut.destinationExists ? wef : home);
        if (cut.destinationExists) {
            std::ofstream(wef / "other.xml") << test_support::foreignManifest();
            for (const fs::path& item : {wef / "other.xml", wef, home / "Documents", home}) {
                flush(item);
            }
        }
        flush(mount.path());
        const platform::Location destination = platform::Location::directory(wef.string());

        const pid_t child = ::fork();
        if (child == 0) {
            int changes = 0;
            PosixOptions options;
            options.publication = cut.publication;
            options.beforeChange = [&] {
                if (++changes == at) {
                    ::raise(SIGKILL);
                }
            };
            platform::PosixFileManager files(options);
            try {
                ZarpelSetup::install(folders.resources, destination, notRunning, files);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        mount.cutPower();
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "the first run failed";
            EXPECT_EQ(snapshot(wef), expected) << "a finished run lost something in a power loss";
            break;
        }
        ASSERT_EQ(WTERMSIG(status), SIGKILL);

        SetupResult second;
        ASSERT_NO_THROW(second = ZarpelSetup::install(folders.resources, destination, notRunning,
                                                      test_support::realFileManager()));
        EXPECT_EQ(second.installed + second.preserved, 2);
        EXPECT_EQ(snapshot(wef), expected);
    }
    EXPECT_GT(at, 6) << "the sweep never reached the writes";
}

// FUSE offers no unnamed files (O_TMPFILE) in this libfuse, so "UnnamedFile" shows the fallback
// from it to hidden temporaries. "--no-links" leaves only final names. "--entries-at-once"
// makes every change of a folder's entries durable at once, file data still only by fsync.
const std::vector<std::string> flushedEntries{};
const std::vector<std::string> entriesAtOnce{"--entries-at-once"};
const std::vector<std::string> finalNames{"--no-links"};
const std::vector<std::string> finalNamesAtOnce{"--no-links", "--entries-at-once"};
// Hard links, but no rename without replacing, and a number of its own for each name a link
// gives (FUSE without use_ino): the identity a run verifies and rolls back with must be one the
// volume keeps, so that one more run converges.
const std::vector<std::string> inodePerName{"--no-exclusive-rename", "--inode-per-name"};
// Names told apart without regard to letter case, as on the Mac's default volumes.
const std::vector<std::string> caseFolding{"--case-folding"};

INSTANTIATE_TEST_SUITE_P(
    Install, PowerCut,
    ::testing::Values(
        Cut{"UnnamedFile", PosixOptions::Publication::unnamedFile, flushedEntries, false},
        Cut{"UnnamedFileExisting", PosixOptions::Publication::unnamedFile, flushedEntries, true},
        Cut{"HiddenTemporary", PosixOptions::Publication::hiddenTemporary, flushedEntries, false},
        Cut{"HiddenTemporaryExisting", PosixOptions::Publication::hiddenTemporary, flushedEntries,
            true},
        Cut{"HiddenTemporaryEntriesAtOnce", PosixOptions::Publication::hiddenTemporary,
            entriesAtOnce, true},
        Cut{"FinalNames", PosixOptions::Publication::hiddenTemporary, finalNames, false},
        Cut{"FinalNamesExisting", PosixOptions::Publication::hiddenTemporary, finalNames, true},
        Cut{"FinalNamesEntriesAtOnce", PosixOptions::Publication::hiddenTemporary, finalNamesAtOnce,
            true},
        Cut{"InodePerName", PosixOptions::Publication::hiddenTemporary, inodePerName, false},
        Cut{"InodePerNameExisting", PosixOptions::Publication::unnamedFile, inodePerName, true},
        Cut{"CaseFolding", PosixOptions::Publication::hiddenTemporary, caseFolding, false},
        Cut{"CaseFoldingExisting", PosixOptions::Publication::unnamedFile, caseFolding, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes a file's bytes.
class Collected final : public platform::ByteSink {
public:
    std::span<std::byte> buffer() override { return chunk_; }
    bool received(std::size_t length, bool) override
    {
        text.append(reinterpret_cast<const char*>(chunk_.data()), length);
        return true;
    }
    std::string text;

private:
    std::array<std::byte, 4096> chunk_{};
};

// Where a hard link gives each name a number of its own, the file published by a link is the one
// read back through its name, and a rollback removes it, leaving nothing else.
TEST(PosixFolder, OnAVolumeThatNumbersNamesApartAFileIsVerifiedAndRemoved)
{
    if (const std::string why = fuseUnusable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const PowerCutMount mount(inodePerName);
    ASSERT_TRUE(mount.mounted()) << "power_cut_fs did not mount";
    PosixOptions options;
    options.publication = PosixOptions::Publication::hiddenTemporary;
    platform::PosixFileManager files(options);
    const auto folder = files.openFolder(platform::Location::directory(mount.path().string()));
    const platform::FileIdentity published =
        folder->publishFile("a.xml", test_support::bytesOf("whole"));
    Collected read;
    EXPECT_EQ(folder->readFile("a.xml", read, 100), published);
    EXPECT_EQ(read.text, "whole");
    EXPECT_NO_THROW(folder->removeFile("a.xml", published));
    EXPECT_EQ(snapshot(mount.path()), Snapshot{});
}

struct Folding {
    const char* name;
    Snapshot existing;
    std::string expected;
    // What the destination holds afterwards; none: what it held.
    std::optional<Snapshot> after;
};

std::string inTheWay(const std::string& name)
{
    return "An existing file named " + name +
           " belongs to a different or unreadable setup. Nothing has changed. Contact " +
           std::string(settings::supportAddress) + ".";
}

// On a volume that tells names apart without regard to letter case, as the Mac's are by default:
// a copy under a name in another case is kept, an item in the way is named as the folder keeps
// it, and no two names that differ only in case are ever both in the destination.
TEST(Install, OnACaseFoldingVolumeNamesInAnyCaseAreOneName)
{
    if (const std::string why = fuseUnusable(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const PowerCutMount mount(caseFolding);
    ASSERT_TRUE(mount.mounted()) << "power_cut_fs did not mount";
    const EngineFolders folders;
    const std::string zarpel = "file:" + shippedManifest("zarpel.xml");
    const std::string presenter = "file:" + shippedManifest("zarpel_presenter.xml");
    const std::string foreign = "file:" + test_support::foreignManifest();
    const Folding cases[] = {
        {"a copy named ZARPEL.XML",
         {{"ZARPEL.XML", zarpel}},
         "installed 1, preserved 1",
         Snapshot{{"ZARPEL.XML", zarpel}, {"zarpel_presenter.xml", presenter}}},
        {"a copy named ZARPEL_PRESENTER.xml",
         {{"ZARPEL_PRESENTER.xml", presenter}},
         "installed 1, preserved 1",
         Snapshot{{"zarpel.xml", zarpel}, {"ZARPEL_PRESENTER.xml", presenter}}},
        {"a foreign Zarpel.xml", {{"Zarpel.xml", foreign}}, inTheWay("Zarpel.xml"), std::nullopt},
        {"an empty Zarpel.xml, not a name of ours",
         {{"Zarpel.xml", "file:"}},
         inTheWay("Zarpel.xml"),
         std::nullopt},
        {"the presenter's copy named ZARPEL.XML",
         {{"ZARPEL.XML", presenter}},
         inTheWay("ZARPEL.XML"),
         std::nullopt},
    };
    int home = 0;
    for (const Folding& folding : cases) {
        SCOPED_TRACE(folding.name);
        const fs::path wef = mount.path() / ("home" + std::to_string(++home)) / "Documents/wef";
        fs::create_directories(wef);
        for (const auto& [name, kind] : folding.existing) {
            std::ofstream(wef / name) << kind.substr(std::string_view("file:").size());
        }
        std::string said;
        try {
            const SetupResult result =
                ZarpelSetup::install(folders.resources, platform::Location::directory(wef.string()),
                                     notRunning, test_support::realFileManager());
            said = "installed " + std::to_string(result.installed) + ", preserved " +
                   std::to_string(result.preserved);
        } catch (const std::exception& error) {
            said = error.what();
        }
        EXPECT_EQ(said, folding.expected);
        const Snapshot after = snapshot(wef);
        EXPECT_EQ(after, folding.after.value_or(folding.existing));
        std::set<std::string> folded;
        for (const auto& [name, kind] : after) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            EXPECT_TRUE(folded.insert(lower).second) << "two names for " << lower;
        }
    }
}

} // namespace
} // namespace zarpel
