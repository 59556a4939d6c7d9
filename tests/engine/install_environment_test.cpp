// The install where the system is busy or bare: two runs at once, system calls interrupted by
// signals, no process files, a sandbox's filter, a file system without links or no-replace
// renames, a folder that may only be searched, a writer waiting on a FIFO.
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/file_error.h"
#include "platform/posix/posix_file_manager.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/faulty_file_manager.h"
#include "tests/support/interrupted_calls.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/refusals.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <linux/fs.h>
#include <random>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

namespace fs = std::filesystem;
using platform::PosixOptions;
using test_support::EngineFolders;
using test_support::inChild;
using test_support::notRunning;
using test_support::refuse;
using test_support::shippedManifest;
using test_support::snapshot;
using test_support::Snapshot;
using test_support::zarpelManifest;

const Snapshot bothManifests{
    {"zarpel.xml", "file:" + shippedManifest("zarpel.xml")},
    {"zarpel_presenter.xml", "file:" + shippedManifest("zarpel_presenter.xml")},
};

PosixOptions options(PosixOptions::Publication publication, std::function<void()> beforeChange)
{
    PosixOptions chosen;
    chosen.publication = publication;
    chosen.beforeChange = std::move(beforeChange);
    return chosen;
}

// Installs in a child process and answers 0 when both manifests were installed.
int installsInChild(const EngineFolders& folders, const std::function<bool()>& prepare,
                    const PosixOptions& chosen = {})
{
    return inChild([&] {
        if (!prepare()) {
            return 2;
        }
        platform::PosixFileManager files(chosen);
        const SetupResult result =
            ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
        return result == SetupResult{2, 0} ? 0 : 1;
    });
}

struct Pair {
    const char* name;
    const char* existing; // made before the runs, relative to the engine folders' root
    PosixOptions::Publication publication;
};

void PrintTo(const Pair& pair, std::ostream* out)
{
    *out << pair.name;
}

class TwoRuns : public ::testing::TestWithParam<Pair> {};

// The first run is held in its publication, just after it named its first file; the second
// starts then. It waits for the first and then finds both manifests, which it keeps.
TEST_P(TwoRuns, TheSecondWaitsForTheFirstAndKeepsWhatItInstalled)
{
    EngineFolders folders;
    folders.temp.makeFolder(GetParam().existing);
    const fs::path first = folders.destinationPath() / "zarpel.xml";
    std::promise<void> held;
    bool holding = false;
    platform::PosixFileManager holdingFiles(options(GetParam().publication, [&] {
        if (!holding && fs::exists(first)) {
            holding = true;
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }));
    auto firstRun = std::async(std::launch::async, [&] {
        return ZarpelSetup::install(folders.resources, folders.destination, notRunning,
                                    holdingFiles);
    });
    ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const SetupResult second = ZarpelSetup::install(folders.resources, folders.destination,
                                                    notRunning, test_support::realFileManager());
    EXPECT_EQ(firstRun.get(), (SetupResult{2, 0}));
    EXPECT_EQ(second, (SetupResult{0, 2}));
    EXPECT_EQ(snapshot(folders.destinationPath()), bothManifests);
}

INSTANTIATE_TEST_SUITE_P(
    Install, TwoRuns,
    ::testing::Values(Pair{"IntoAnEmptyFolder", "Documents/wef", PosixOptions::systemPublication},
                      Pair{"IntoAFolderToBeMade", "Documents", PosixOptions::systemPublication},
                      Pair{"ThroughHiddenTemporaries", "Documents/wef",
                           PosixOptions::Publication::hiddenTemporary}),
    [](const auto& info) { return std::string(info.param.name); });

// While the first run holds the folder beyond the second's bounded wait, the second changes
// nothing and says why; so too when another holds the destination it has just made.
TEST(Install, ARunThatWaitsTooLongForAnotherSaysSoAndChangesNothing)
{
    EngineFolders folders;
    folders.temp.makeFolder("Documents/wef");
    std::promise<void> held;
    std::promise<void> secondDone;
    auto secondEnded = secondDone.get_future();
    bool holding = false;
    platform::PosixFileManager holdingFiles(options(PosixOptions::systemPublication, [&] {
        if (!holding) {
            holding = true;
            held.set_value();
            secondEnded.wait_for(std::chrono::seconds(10));
        }
    }));
    auto firstRun = std::async(std::launch::async, [&] {
        return ZarpelSetup::install(folders.resources, folders.destination, notRunning,
                                    holdingFiles);
    });
    ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Snapshot before = snapshot(folders.temp.path());
    PosixOptions impatient;
    impatient.lockWait = std::chrono::milliseconds(100);
    platform::PosixFileManager files(impatient);
    std::string failure;
    try {
        ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
    } catch (const SetupFailure& error) {
        failure = error.what();
    }
    EXPECT_EQ(snapshot(folders.temp.path()), before);
    secondDone.set_value();
    EXPECT_EQ(failure, "Another Zarpel setup is running. Nothing has changed. Wait until it has "
                       "finished, then click Set up Zarpel again.");
    EXPECT_EQ(firstRun.get(), (SetupResult{2, 0}));

    // Another holds the destination that this run has just made, before this run could lock
    // it: the same failure, with no file changed and only the empty folder made.
    EngineFolders fresh;
    fresh.temp.makeFolder("Documents");
    int holder = -1;
    impatient.beforeChange = [&] {
        if (holder < 0 && fs::exists(fresh.destinationPath())) {
            holder = ::open(fresh.destinationPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::flock(holder, LOCK_EX);
        }
    };
    platform::PosixFileManager outrun(impatient);
    failure.clear();
    try {
        ZarpelSetup::install(fresh.resources, fresh.destination, notRunning, outrun);
    } catch (const SetupFailure& error) {
        failure = error.what();
    }
    ASSERT_GE(holder, 0);
    ::close(holder);
    EXPECT_EQ(failure, "Another Zarpel setup is running. Nothing has changed. Wait until it has "
                       "finished, then click Set up Zarpel again.");
    EXPECT_EQ(snapshot(fresh.temp.path() / "Documents"), (Snapshot{{"wef", "folder"}}));
}

struct Interruption {
    const char* name;
    PosixOptions::Publication publication;
    bool componentByComponent;
    bool existingCopy;
    // What the run does besides publishing: nothing, finish a cut-short write of ours, or roll
    // back after its second read-back differs.
    enum class Also { nothing, finishes, rollsBack } also;
};

void PrintTo(const Interruption& interruption, std::ostream* out)
{
    *out << interruption.name;
}

class InterruptSweep : public ::testing::TestWithParam<Interruption> {};

// Whether another open of the folder finds its lock taken. Made with the system calls
// themselves, so that the sweep neither counts nor interrupts them.
bool lockedByAnother(const fs::path& folder)
{
    const int saved = errno;
    const auto fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    bool taken = false;
    if (fd >= 0) {
        taken = ::syscall(SYS_flock, fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        // Closing lets go of a lock this got.
        ::syscall(SYS_close, fd);
    }
    errno = saved;
    return taken;
}

// A signal interrupts each system call of an install in turn, once: every run gives the same
// result as an uninterrupted one, with both manifests installed once, and makes every change
// holding the parent's lock and, from the moment it holds anything, the destination's. With an
// installed copy under another name, an interrupted look at it must not make a second copy.
// A run that finishes our cut-short write, or rolls back, is interrupted likewise.
TEST_P(InterruptSweep, AnInterruptedCallChangesNothingOfTheOutcome)
{
    const Interruption& param = GetParam();
    int at = 1;
    for (;; ++at) {
        SCOPED_TRACE("call " + std::to_string(at) + " interrupted");
        EngineFolders folders;
        Snapshot expected = bothManifests;
        if (param.existingCopy) {
            folders.temp.write("Documents/wef/Old-Zarpel.xml", zarpelManifest());
            // An interrupted run's leftover, which this one removes.
            folders.temp.write("Documents/wef/.zarpel-0123456789abcdef.partial", "<Office");
            expected.erase("zarpel.xml");
            expected["Old-Zarpel.xml"] = "file:" + zarpelManifest();
        }
        using Also = Interruption::Also;
        if (param.also == Also::finishes) {
            const std::string whole = zarpelManifest();
            folders.temp.write("Documents/wef/zarpel.xml", whole.substr(0, whole.size() / 2));
        }
        const bool existed = fs::exists(folders.destinationPath());
        // The parent: Documents, or while it is missing the folder above it.
        const fs::path parent = existed ? folders.temp.path() / "Documents" : folders.temp.path();
        const fs::path first = folders.destinationPath() / "zarpel.xml";
        int unlocked = 0;
        PosixOptions chosen;
        chosen.publication = param.publication;
        chosen.openComponentByComponent = param.componentByComponent;
        chosen.beforeChange = [&] {
            const bool holdsSomething = existed || ::access(first.c_str(), F_OK) == 0;
            unlocked += !lockedByAnother(parent) ||
                        (holdsSomething && !lockedByAnother(folders.destinationPath()));
        };
        test_support::FaultyFileManager files(chosen);
        if (param.also == Also::rollsBack) {
            files.corruptReadsOf = folders.destination.appending("zarpel_presenter.xml");
            expected.clear();
        }
        std::string failure;
        SetupResult result;
        test_support::interruptCallNumber(at);
        try {
            result =
                ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        const std::string interrupted = test_support::stopInterrupting();
        SCOPED_TRACE("in " + interrupted);
        if (param.also == Also::rollsBack) {
            EXPECT_EQ(failure, "Zarpel could not verify the installed files. Please try again.");
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(result, (param.existingCopy ? SetupResult{1, 1} : SetupResult{2, 0}));
        }
        EXPECT_EQ(snapshot(folders.destinationPath()), expected);
        EXPECT_EQ(unlocked, 0) << "changes made without the locks";
        if (interrupted.empty()) {
            break;
        }
    }
    EXPECT_GT(at, 20) << "the sweep never reached the writes";
}

INSTANTIATE_TEST_SUITE_P(
    Install, InterruptSweep,
    ::testing::Values(Interruption{"UnnamedFile", PosixOptions::Publication::unnamedFile, false,
                                   false, Interruption::Also::nothing},
                      Interruption{"UnnamedFileBesideACopy", PosixOptions::Publication::unnamedFile,
                                   false, true, Interruption::Also::nothing},
                      Interruption{"HiddenTemporary", PosixOptions::Publication::hiddenTemporary,
                                   false, false, Interruption::Also::nothing},
                      Interruption{"HiddenTemporaryBesideACopy",
                                   PosixOptions::Publication::hiddenTemporary, false, true,
                                   Interruption::Also::nothing},
                      Interruption{"ComponentByComponent", PosixOptions::systemPublication, true,
                                   true, Interruption::Also::nothing},
                      Interruption{"FinishingACutShortWrite", PosixOptions::systemPublication,
                                   false, false, Interruption::Also::finishes},
                      Interruption{"RollingBack", PosixOptions::systemPublication, false, false,
                                   Interruption::Also::rollsBack}),
    [](const auto& info) { return std::string(info.param.name); });

struct Bare {
    const char* name;
    std::vector<std::pair<long, int>> refusals;
    bool noProcessFiles;
};

// Each installs both manifests and leaves nothing else.
TEST(Install, InstallsWhereTheSystemLacksWhatTheSafestWayNeeds)
{
    const Bare cases[] = {
        {"no process files (a minimal container)", {}, true},
        {"the one-call open refused by a sandbox's filter", {{SYS_openat2, EPERM}}, false},
        {"the one-call open missing", {{SYS_openat2, ENOSYS}}, false},
        {"no hard links and no no-replace renames",
         {{SYS_linkat, EPERM}, {SYS_renameat2, EINVAL}},
         false},
        {"no unnamed files, hard links or no-replace renames",
         {{SYS_linkat, EPERM}, {SYS_renameat2, EINVAL}},
         true},
    };
    for (const auto& bare : cases) {
        SCOPED_TRACE(bare.name);
        EngineFolders folders;
        folders.temp.makeFolder("Documents/wef");
        PosixOptions chosen;
        if (bare.noProcessFiles) {
            chosen.processFiles = folders.temp.makeFolder("empty").path();
        }
        EXPECT_EQ(
            installsInChild(
                folders, [&] { return bare.refusals.empty() || refuse(bare.refusals); }, chosen),
            0)
            << "1: another result, 2: the filter could not be set, 99: the install failed";
        EXPECT_EQ(snapshot(folders.destinationPath()), bothManifests);
    }
}

// A folder on the way that may be searched but not read: the walk from the root needs no more.
// As root, the child gives up its privileges first, since they would pass any permission.
TEST(Install, OpensComponentByComponentWithSearchPermissionOnly)
{
    EngineFolders folders;
    folders.temp.makeFolder("Documents/wef");
    const fs::path root = folders.temp.path();
    for (const char* open : {"resources", "Documents", "Documents/wef"}) {
        fs::permissions(root / open, fs::perms::all);
    }
    fs::permissions(root, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
                              fs::perms::others_exec);
    PosixOptions chosen;
    chosen.openComponentByComponent = true;
    const int ended = installsInChild(
        folders, [] { return ::geteuid() != 0 || ::setuid(65534) == 0; }, chosen);
    fs::permissions(root, fs::perms::owner_all);
    EXPECT_EQ(ended, 0) << "1: another result, 2: privileges not given up, 99: the install failed";
    EXPECT_EQ(snapshot(folders.destinationPath()), bothManifests);
}

// A folder on the way that may not be searched is the folder the failure names, not one below.
TEST(Install, AFolderThatCannotBeOpenedIsTheOneNamed)
{
    for (const bool componentByComponent : {false, true}) {
        EngineFolders folders;
        folders.destination = folders.temp.makeFolder("Documents/Data/wef");
        const fs::path root = folders.temp.path();
        fs::permissions(root, fs::perms::all);
        fs::permissions(root / "resources", fs::perms::all);
        fs::permissions(root / "Documents", fs::perms::none);
        PosixOptions chosen;
        chosen.openComponentByComponent = componentByComponent;
        const int ended = inChild([&] {
            if (::geteuid() == 0 && ::setuid(65534) != 0) {
                return 2;
            }
            platform::PosixFileManager files(chosen);
            try {
                ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
            } catch (const platform::FileError& error) {
                return std::string(error.what()) ==
                               "The folder \u201cDocuments\u201d couldn\u2019t be opened because "
                               "you don\u2019t have permission to see its contents."
                           ? 0
                           : 3;
            }
            return 1;
        });
        fs::permissions(root / "Documents", fs::perms::owner_all);
        EXPECT_EQ(ended, 0) << "1: no failure, 2: privileges not given up, 3: another message";
    }
}

// Documents readable only by search (0311), with wef the user's: no lock can be had on Documents
// (a lock needs a readable descriptor), so the run relies on wef's own, and installs. As root, the
// folders are given to the user the child becomes.
TEST(Install, InstallsWhereDocumentsMayOnlyBeSearched)
{
    for (const bool wefExists : {true, false}) {
        SCOPED_TRACE(wefExists ? "wef present" : "wef to be made");
        EngineFolders folders;
        folders.temp.makeFolder(wefExists ? "Documents/wef" : "Documents");
        const fs::path root = folders.temp.path();
        fs::permissions(root, fs::perms::all);
        fs::permissions(root / "resources", fs::perms::all);
        const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
        const fs::path documents = root / "Documents";
        ASSERT_EQ(::chown(documents.c_str(), user, static_cast<gid_t>(-1)), 0);
        if (wefExists) {
            ASSERT_EQ(::chown((documents / "wef").c_str(), user, static_cast<gid_t>(-1)), 0);
        }
        fs::permissions(documents, fs::perms::owner_write | fs::perms::owner_exec |
                                       fs::perms::group_exec | fs::perms::others_exec);
        const int ended =
            installsInChild(folders, [] { return ::geteuid() != 0 || ::setuid(65534) == 0; });
        fs::permissions(documents, fs::perms::owner_all);
        EXPECT_EQ(ended, 0)
            << "1: another result, 2: privileges not given up, 99: the install failed";
        EXPECT_EQ(snapshot(folders.destinationPath()), bothManifests);
    }
}

struct Start {
    const char* name;
    bool documentsExists;
    // Per run: flock refused (ENOLCK, as on a network home folder).
    std::array<bool, 2> lockRefused;
    PosixOptions::Publication publication;
    // Per run: no hard links and no no-replace renames, so that files are written under their
    // final names.
    bool finalNames = false;
};

void PrintTo(const Start& start, std::ostream* out)
{
    *out << start.name;
}

class TwoRunsAtOnce : public ::testing::TestWithParam<Start> {};

// Reads what a run wrote to its end of a pipe until it closed it.
std::string readAll(int fd)
{
    std::string text;
    char chunk[512];
    for (ssize_t got = 0; (got = ::read(fd, chunk, sizeof(chunk))) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// Two runs started at once, a hundred times, with Documents missing or present when they start,
// with flock refused in both runs or in one, and in each way of naming files. Each pauses at
// random before it starts and before each change, so that the pairs meet at every stage: each
// run must tell the truth, which here is success with both manifests counted (every run
// converges on the other's files), and both manifests must be whole at the end, nothing else
// left. Every run's answer is shown when one is not that.
TEST_P(TwoRunsAtOnce, AlwaysEndWithBothManifestsInstalled)
{
    const Start& start = GetParam();
    constexpr int pairs = 100;
    const std::string success = "installed and preserved 2";
    for (int pair = 0; pair < pairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        EngineFolders folders;
        if (start.documentsExists) {
            folders.temp.makeFolder("Documents");
        }
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        pid_t runs[2];
        int answers[2];
        for (int run = 0; run < 2; ++run) {
            int answer[2];
            ASSERT_EQ(::pipe(answer), 0);
            runs[run] = ::fork();
            if (runs[run] == 0) {
                ::close(go[1]);
                ::close(answer[0]);
                std::minstd_rand random(static_cast<unsigned>(pair * 2 + run + 1));
                const auto pause = [&](unsigned most) {
                    ::usleep(static_cast<useconds_t>(random() % most));
                };
                std::vector<std::pair<long, int>> refusals;
                if (start.lockRefused[run]) {
                    refusals.emplace_back(SYS_flock, ENOLCK);
                }
                if (start.finalNames) {
                    refusals.emplace_back(SYS_linkat, EPERM);
                    refusals.emplace_back(SYS_renameat2, EINVAL);
                }
                char byte = 0;
                if (::read(go[0], &byte, 1) != 1 || (!refusals.empty() && !refuse(refusals))) {
                    ::_exit(2);
                }
                pause(2000);
                std::string said;
                try {
                    platform::PosixFileManager files(
                        options(start.publication, [&] { pause(300); }));
                    const SetupResult result = ZarpelSetup::install(
                        folders.resources, folders.destination, notRunning, files);
                    said = result.installed + result.preserved == 2
                               ? success
                               : "installed " + std::to_string(result.installed) + ", preserved " +
                                     std::to_string(result.preserved);
                } catch (const std::exception& error) {
                    said = error.what();
                }
                const bool written = ::write(answer[1], said.data(), said.size()) ==
                                     static_cast<ssize_t>(said.size());
                ::_exit(written ? 0 : 3);
            }
            ::close(answer[1]);
            answers[run] = answer[0];
        }
        ::close(go[0]);
        EXPECT_EQ(::write(go[1], "gg", 2), 2);
        ::close(go[1]);
        std::string said[2];
        for (int run = 0; run < 2; ++run) {
            said[run] = readAll(answers[run]);
            ::close(answers[run]);
            int status = 0;
            ::waitpid(runs[run], &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "2: the filter could not be set, 3: the answer was not passed on";
        }
        ASSERT_TRUE(said[0] == success && said[1] == success)
            << "the runs said \"" << said[0] << "\" and \"" << said[1] << "\"";
        ASSERT_EQ(snapshot(folders.destinationPath()), bothManifests);
    }
}

constexpr auto unnamed = PosixOptions::systemPublication;
constexpr auto hidden = PosixOptions::Publication::hiddenTemporary;

INSTANTIATE_TEST_SUITE_P(
    Install, TwoRunsAtOnce,
    ::testing::Values(Start{"DocumentsMissing", false, {false, false}, unnamed},
                      Start{"DocumentsPresent", true, {false, false}, unnamed},
                      Start{"DocumentsMissingNoLock", false, {true, true}, unnamed},
                      Start{"DocumentsPresentNoLock", true, {true, true}, unnamed},
                      Start{"HiddenTemporariesNoLock", true, {true, true}, hidden},
                      Start{"HiddenTemporariesDocumentsMissingNoLock", false, {true, true}, hidden},
                      Start{"HiddenTemporariesOneLocked", true, {false, true}, hidden},
                      Start{"HiddenTemporariesTheOtherLocked", true, {true, false}, hidden},
                      Start{"FinalNamesNoLock", true, {true, true}, hidden, true},
                      Start{"FinalNamesOneLocked", true, {false, true}, hidden, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that no lock serialised answers what the destination holds when it ends: the copy it
// found and counted is removed while it writes (as another run's rollback would), so it makes the
// component again rather than report it as preserved.
TEST(Install, ARunThatNoLockSerialisedLooksOnceMoreBeforeItAnswers)
{
    EngineFolders folders;
    folders.temp.write("Documents/wef/Old-Zarpel.xml", zarpelManifest());
    const fs::path copy = folders.destinationPath() / "Old-Zarpel.xml";
    const int ended = inChild([&] {
        if (!refuse({{SYS_flock, ENOLCK}})) {
            return 2;
        }
        platform::PosixFileManager files(
            options(PosixOptions::systemPublication, [&] { fs::remove(copy); }));
        const SetupResult result =
            ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
        return result == SetupResult{2, 0} ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << "1: another result, 2: the filter could not be set, 99: it failed";
    EXPECT_EQ(snapshot(folders.destinationPath()), bothManifests);
}

// A temporary found by a run that could not take the destination's lock may be another run's,
// still being written: it stays. (A run that holds the lock removes it.)
TEST(Install, ARunWithoutTheLockLeavesTemporariesAlone)
{
    EngineFolders folders;
    const std::string temporary = ".zarpel-0123456789abcdef.partial";
    folders.temp.write("Documents/wef/" + temporary, "<?xml");
    const int ended = inChild([&] {
        if (!refuse({{SYS_flock, ENOLCK}})) {
            return 2;
        }
        platform::PosixFileManager files;
        const SetupResult result =
            ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
        return result == SetupResult{2, 0} ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << "1: another result, 2: the filter could not be set, 99: it failed";
    Snapshot expected = bothManifests;
    expected[temporary] = "file:<?xml";
    EXPECT_EQ(snapshot(folders.destinationPath()), expected);
}

// Whether the process sleeps in the kernel (state S in /proc/<pid>/stat).
bool sleeping(pid_t process)
{
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'S';
}

// The survey knows a FIFO for what it is before opening it: a writer waiting on it goes on
// waiting, rather than being given a reader that then goes away (which ends it with SIGPIPE).
// The writer ends the moment its open returns, so that a reader given to it shows at once.
TEST(Install, AWriterWaitingOnAFifoNamedXmlIsLeftWaiting)
{
    EngineFolders folders;
    folders.temp.makeFolder("Documents/wef");
    const auto fifo = folders.temp.makeFifo("Documents/wef/pipe.xml");
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::open(fifo.path().c_str(), O_WRONLY);
        ::_exit(0);
    }
    // The writer's one blocking call is its open.
    for (int tries = 0; tries < 200 && !sleeping(writer); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(sleeping(writer)) << "the writer never came to wait on the FIFO";
    EXPECT_EQ(ZarpelSetup::install(folders.resources, folders.destination, notRunning,
                                   test_support::realFileManager()),
              (SetupResult{2, 0}));
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; tries < 20 && ended == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ended = ::waitpid(writer, &status, WNOHANG);
    }
    EXPECT_EQ(ended, 0) << "the writer was given a reader";
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
}

// The survey's cost for each entry it reads is one open, one status call and one read, whether
// it stops early or reads to the end, and it draws no randomness: the parser's hash salt is
// drawn once for the run. Measured as what 100 more foreign manifests add, beside a FIFO, a link
// and a folder named xml.
TEST(Install, TheSurveyOpensAsksAndReadsEachEntryOnce)
{
    const auto callsOver = [](int entries) {
        EngineFolders folders;
        folders.temp.makeFolder("Documents/wef/folder.xml");
        folders.temp.makeFifo("Documents/wef/pipe.xml");
        std::filesystem::create_symlink("elsewhere.xml",
                                        folders.destinationPath() / "link-elsewhere");
        // Half are ruled out by their first character; the others, whose Ids begin beyond
        // ASCII, are read to their end.
        for (int i = 0; i < entries; ++i) {
            folders.temp.write("Documents/wef/foreign-" + std::to_string(i) + ".xml",
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OfficeApp><Id>" +
                                   std::string(i % 2 == 0 ? "x" : "\u00e9") + std::to_string(i) +
                                   "</Id><Name>n</Name></OfficeApp>");
        }
        test_support::startCounting();
        const SetupResult result = ZarpelSetup::install(
            folders.resources, folders.destination, notRunning, test_support::realFileManager());
        auto calls = test_support::stopCounting();
        EXPECT_EQ(result, (SetupResult{2, 0}));
        return calls;
    };
    auto few = callsOver(10);
    auto many = callsOver(110);
    const auto added = [&](const char* call) { return many[call] - few[call]; };
    EXPECT_EQ(added("openat"), 100);
    EXPECT_EQ(added("fstat") + added("fstatat") + added("stat") + added("lstat"), 100);
    EXPECT_EQ(added("read"), 100);
    EXPECT_EQ(added("getrandom"), 0);
    EXPECT_LE(many["getrandom"], 1);
}

} // namespace

namespace {

// Sets or clears a folder's append-only flag (chattr +a); answers 0, or the errno of the refusal.
int setAppendOnly(const fs::path& folder, bool on)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int flags = 0;
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    if (error == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        error = errno;
    }
    ::close(fd);
    return error;
}

// Why a folder could not be made append-only, for a test's skip.
std::string appendOnlyRefused(int error)
{
    return error == EPERM ? "making a folder append-only needs the capability "
                            "CAP_LINUX_IMMUTABLE, which this process lacks (root has it)"
                          : "this file system has no append-only folders";
}

// An install into the append-only destination: its error (empty when none) and what the
// destination then holds. The folder is made ordinary again for its removal.
std::pair<std::string, Snapshot> installIntoAppendOnly(const EngineFolders& folders,
                                                       platform::FileManager& files)
{
    std::string failure;
    try {
        ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    Snapshot after = snapshot(folders.destinationPath());
    setAppendOnly(folders.destinationPath(), false);
    return {failure, after};
}

// An append-only folder takes new entries and lets none be renamed or removed: the install
// names its files in a way that needs neither, and leaves nothing else there.
TEST(Install, AnAppendOnlyFolderGetsBothManifestsAndNothingElse)
{
    for (const auto publication :
         {PosixOptions::Publication::unnamedFile, PosixOptions::Publication::hiddenTemporary}) {
        EngineFolders folders;
        folders.temp.makeFolder("Documents/wef");
        if (const int error = setAppendOnly(folders.destinationPath(), true); error != 0) {
            GTEST_SKIP() << appendOnlyRefused(error);
        }
        PosixOptions chosen;
        chosen.publication = publication;
        platform::PosixFileManager files(chosen);
        const auto [failure, after] = installIntoAppendOnly(folders, files);
        EXPECT_EQ(failure, "");
        EXPECT_EQ(after, bothManifests);
    }
}

// There a failed write cannot take its empty file back: the next run finishes it.
TEST(Install, AnEmptyFileLeftInAnAppendOnlyFolderIsFinished)
{
    EngineFolders folders;
    folders.temp.write("Documents/wef/zarpel.xml", "");
    if (const int error = setAppendOnly(folders.destinationPath(), true); error != 0) {
        GTEST_SKIP() << appendOnlyRefused(error);
    }
    const auto [failure, after] = installIntoAppendOnly(folders, test_support::realFileManager());
    EXPECT_EQ(failure, "");
    EXPECT_EQ(after, bothManifests);
}

} // namespace

} // namespace zarpel
