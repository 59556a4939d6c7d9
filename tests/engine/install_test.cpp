#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/file_error.h"
#include "platform/posix/posix_file_manager.h"
#include "settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/faulty_file_manager.h"
#include "tests/support/real_file_manager.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <unistd.h>
#include <variant>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::Location;
using test_support::EngineFolders;
using test_support::foreignManifest;
using test_support::presenterManifest;
using test_support::snapshot;
using test_support::Snapshot;
using test_support::zarpelManifest;

const std::string support(settings::supportAddress);
const std::string runningAtStart =
    "Save your presentation and quit PowerPoint, then click Set up Zarpel again.";
const std::string openedLater = "PowerPoint has opened. Please quit it before continuing.";
const std::string redirected = "The PowerPoint setup folder is redirected. Contact " + support +
                               " so we can preserve your existing setup.";
const std::string mismatch =
    "The downloaded setup files do not match Zarpel. Please download setup again.";
const std::string unreadable =
    "An add-in setup file could not be read. Please download Zarpel setup again.";
const std::string twoCopies =
    "More than one copy of a Zarpel add-in is installed. Nothing has changed. Contact " + support +
    " for help keeping the right copy.";
const std::string unverified = "Zarpel could not verify the installed files. Please try again.";

std::string foreignNamed(const std::string& fileName)
{
    return "An existing file named " + fileName +
           " belongs to a different or unreadable setup. Nothing has changed. Contact " + support +
           ".";
}

// Either the result, or the failure's text.
using Outcome = std::variant<SetupResult, std::string>;

struct Run {
    Outcome outcome;
    int runningCalls = 0;
};

Run runInstall(const EngineFolders& folders, std::vector<bool> running = {false, false},
               platform::FileManager& files = test_support::realFileManager(),
               const std::function<void(int)>& onRunningCall = {})
{
    Run run{SetupResult{}};
    auto powerPointRunning = [&] {
        const int call = run.runningCalls++;
        if (onRunningCall) {
            onRunningCall(call);
        }
        return call < static_cast<int>(running.size()) && running[call];
    };
    try {
        run.outcome =
            ZarpelSetup::install(folders.resources, folders.destination, powerPointRunning, files);
    } catch (const std::exception& error) {
        run.outcome = std::string(error.what());
    }
    return run;
}

struct Scenario {
    const char* name;
    std::function<void(EngineFolders&)> arrange;
    Outcome expected;
    // Component files that the call must have created in the destination.
    std::vector<std::string> written;
};

void inWef(EngineFolders& f, const std::string& name, const std::string& text)
{
    f.temp.write("Documents/wef/" + name, text);
}

// The manifest followed by white space up to `size` bytes: still the same well-formed document.
std::string paddedTo(std::string manifest, std::size_t size)
{
    manifest.resize(size, ' ');
    return manifest;
}

TEST(Install, Scenarios)
{
    const auto nothing = [](EngineFolders&) {};
    const Scenario scenarios[] = {
        {"destination and its parent missing",
         nothing,
         SetupResult{2, 0},
         {"zarpel.xml", "zarpel_presenter.xml"}},
        {"empty destination",
         [](auto& f) { f.temp.makeFolder("Documents/wef"); },
         SetupResult{2, 0},
         {"zarpel.xml", "zarpel_presenter.xml"}},
        {"both present under other names, any letter case",
         [](auto& f) {
             inWef(f, "Mine.XML", zarpelManifest());
             inWef(f, "presenter.Xml", presenterManifest());
         },
         SetupResult{0, 2},
         {}},
        {"row 1 present as zarpel.xml",
         [](auto& f) { inWef(f, "zarpel.xml", zarpelManifest()); },
         SetupResult{1, 1},
         {"zarpel_presenter.xml"}},
        {"copies kept under names with several dots",
         [](auto& f) {
             inWef(f, "zarpel.old.xml", zarpelManifest());
             inWef(f, "presenter.v1.2.XmL", presenterManifest());
         },
         SetupResult{0, 2},
         {}},
        // Entries are read up to 1 MiB: a copy of exactly that size counts, one byte more does
        // not.
        {"a copy of row 1 of exactly 1 MiB kept",
         [](auto& f) { inWef(f, "big.xml", paddedTo(zarpelManifest(), 1 << 20)); },
         SetupResult{1, 1},
         {"zarpel_presenter.xml"}},
        {"a copy of row 1 one byte over 1 MiB ignored",
         [](auto& f) { inWef(f, "big.xml", paddedTo(zarpelManifest(), (1 << 20) + 1)); },
         SetupResult{2, 0},
         {"zarpel.xml", "zarpel_presenter.xml"}},
        {"row 1 present under another name, different content kept",
         [](auto& f) {
             inWef(f, "OLD.XML", "<a><Id>\n98B4939F-AC6E-4E44-B493-1A2A63AC1B6D </Id></a>");
         },
         SetupResult{1, 1},
         {"zarpel_presenter.xml"}},
        {"row 2's manifest stored as zarpel.xml",
         [](auto& f) { inWef(f, "zarpel.xml", presenterManifest()); },
         foreignNamed("zarpel.xml"),
         {}},
        {"two copies of row 1, beside an interrupted run's leftover",
         [](auto& f) {
             inWef(f, "a.xml", zarpelManifest());
             inWef(f, "b.xml", zarpelManifest());
             inWef(f, ".zarpel-0123456789abcdef.partial", "<Office");
         },
         twoCopies,
         {}},
        {"unreadable xml entries with other names are ignored",
         [](auto& f) {
             inWef(f, "broken.xml", "<OfficeApp><Id>x</Id>");
             inWef(f, "noid.xml", "<OfficeApp/>");
             inWef(f, "foreign.xml", foreignManifest());
             f.temp.makeFolder("Documents/wef/folder.xml");
         },
         SetupResult{2, 0},
         {"zarpel.xml", "zarpel_presenter.xml"}},
        {"broken zarpel.xml",
         [](auto& f) { inWef(f, "zarpel.xml", "<not xml"); },
         foreignNamed("zarpel.xml"),
         {}},
        // What a publication under the final name leaves when it is cut short: a proper prefix
        // of the shipped manifest, empty included, is finished; nothing else is touched.
        {"empty zarpel.xml",
         [](auto& f) { inWef(f, "zarpel.xml", ""); },
         SetupResult{2, 0},
         {"zarpel.xml", "zarpel_presenter.xml"}},
        {"zarpel_presenter.xml holding the first half of its manifest",
         [](auto& f) {
             const std::string whole = presenterManifest();
             inWef(f, "zarpel_presenter.xml", whole.substr(0, whole.size() / 2));
             inWef(f, "kept.xml", zarpelManifest());
         },
         SetupResult{1, 1},
         {"zarpel_presenter.xml"}},
        {"zarpel.xml holding a prefix with one byte changed",
         [](auto& f) { inWef(f, "zarpel.xml", zarpelManifest().substr(0, 40) + "#"); },
         foreignNamed("zarpel.xml"),
         {}},
        {"zarpel.xml holding the whole manifest and one byte more",
         [](auto& f) { inWef(f, "zarpel.xml", zarpelManifest() + "<"); },
         foreignNamed("zarpel.xml"),
         {}},
        {"zarpel.xml holding a prefix of row 2's manifest",
         [](auto& f) {
             const std::string other = presenterManifest();
             inWef(f, "zarpel.xml", other.substr(0, other.find("</Id>")));
         },
         foreignNamed("zarpel.xml"),
         {}},
        {"folder named zarpel_presenter.xml",
         [](auto& f) { f.temp.makeFolder("Documents/wef/zarpel_presenter.xml"); },
         foreignNamed("zarpel_presenter.xml"),
         {}},
        {"broken zarpel.xml beside the one real copy",
         [](auto& f) {
             inWef(f, "zarpel.xml", "<not xml");
             inWef(f, "kept.xml", zarpelManifest());
         },
         SetupResult{1, 1},
         {"zarpel_presenter.xml"}},
        {"entries without the xml extension are ignored, links included",
         [](auto& f) {
             inWef(f, "zarpel.xml.bak", zarpelManifest());
             inWef(f, "zarpel.txt", zarpelManifest());
             inWef(f, "copy.xmlx", zarpelManifest());
             inWef(f, "copy.xml.", zarpelManifest());
             inWef(f, "xml", zarpelManifest());
             f.temp.makeLink("Documents/wef/link.txt", f.temp.path() / "resources/zarpel.xml");
         },
         SetupResult{2, 0},
         {"zarpel.xml", "zarpel_presenter.xml"}},
        {"symbolic link among the xml entries",
         [](auto& f) {
             f.temp.makeFolder("Documents/wef");
             f.temp.makeLink("Documents/wef/zarpel.xml", f.temp.path() / "resources/zarpel.xml");
         },
         redirected,
         {}},
        {"symbolic link under an xml name that is no component's",
         [](auto& f) {
             f.temp.makeFolder("Documents/wef");
             f.temp.makeLink("Documents/wef/other.xml", f.temp.path() / "resources/zarpel.xml");
         },
         redirected,
         {}},
        {"dangling symbolic link among the xml entries",
         [](auto& f) {
             f.temp.makeFolder("Documents/wef");
             f.temp.makeLink("Documents/wef/gone.xml", f.temp.path() / "missing.xml");
         },
         redirected,
         {}},
        {"destination is a symbolic link",
         [](auto& f) {
             f.temp.makeFolder("Documents/real");
             f.temp.makeLink("Documents/wef", f.temp.path() / "Documents/real");
         },
         redirected,
         {}},
        // The install refuses a link on the way by opening every folder without following one,
        // never by asking checkPath: each of these is met by the opening.
        {"the destination's parent is a symbolic link",
         [](auto& f) {
             f.temp.makeFolder("elsewhere/wef");
             f.temp.makeLink("Documents", f.temp.path() / "elsewhere");
         },
         redirected,
         {}},
        {"the destination's parent is a symbolic link, the destination still to be made",
         [](auto& f) {
             f.temp.makeFolder("elsewhere");
             f.temp.makeLink("Documents", f.temp.path() / "elsewhere");
         },
         redirected,
         {}},
        {"a folder above the parent is a symbolic link, the rest still to be made",
         [](auto& f) {
             f.temp.makeFolder("elsewhere");
             f.temp.makeLink("Library", f.temp.path() / "elsewhere");
             f.destination = f.temp.location("Library/Documents/wef");
         },
         redirected,
         {}},
        {"destination is a file",
         [](auto& f) { f.temp.write("Documents/wef", "plain"); },
         std::string("The folder \u201cwef\u201d couldn\u2019t be opened because it isn\u2019t a "
                     "folder."),
         {}},
        {"a resource manifest missing",
         [](auto& f) { std::filesystem::remove(f.temp.path() / "resources/zarpel_presenter.xml"); },
         std::string("The file \u201czarpel_presenter.xml\u201d couldn\u2019t be opened because "
                     "there is no such file."),
         {}},
        {"row 2's resource carries another identifier",
         [](auto& f) { f.temp.write("resources/zarpel_presenter.xml", zarpelManifest()); },
         mismatch,
         {}},
        {"wrong resource identifier wins over two installed copies",
         [](auto& f) {
             f.temp.write("resources/zarpel.xml", foreignManifest());
             inWef(f, "a.xml", foreignManifest());
             inWef(f, "b.xml", foreignManifest());
         },
         mismatch,
         {}},
        {"a resource manifest without an identifier",
         [](auto& f) { f.temp.write("resources/zarpel.xml", "<OfficeApp/>"); },
         unreadable,
         {}},
    };
    // Each publication way, and each way of opening a folder by path.
    struct Way {
        const char* name;
        platform::PosixOptions::Publication publication;
        bool componentByComponent;
    };
    const Way ways[] = {
        {"unnamed files, opened in one call", platform::PosixOptions::Publication::unnamedFile,
         false},
        {"hidden temporaries, opened component by component",
         platform::PosixOptions::Publication::hiddenTemporary, true},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        platform::PosixOptions options;
        options.publication = way.publication;
        options.openComponentByComponent = way.componentByComponent;
        platform::PosixFileManager files(options);
        for (const auto& scenario : scenarios) {
            SCOPED_TRACE(scenario.name);
            EngineFolders folders;
            scenario.arrange(folders);
            Snapshot expected = snapshot(folders.temp.path());
            const auto run = runInstall(folders, {false, false}, files);
            EXPECT_EQ(run.outcome, scenario.expected);
            if (!scenario.written.empty()) {
                expected["Documents"] = "folder";
                expected["Documents/wef"] = "folder";
            }
            for (const auto& name : scenario.written) {
                expected["Documents/wef/" + name] = "file:" + test_support::shippedManifest(name);
            }
            EXPECT_EQ(snapshot(folders.temp.path()), expected);
        }
    }
}

TEST(Install, AsksWhetherPowerPointRunsAtTheStartAndBeforeTheFirstChange)
{
    EngineFolders folders;
    folders.temp.makeLink("Documents/wef", folders.temp.path() / "resources");
    test_support::FaultyFileManager files;
    auto run = runInstall(folders, {true}, files);
    EXPECT_EQ(run.outcome, Outcome(runningAtStart));
    EXPECT_EQ(run.runningCalls, 1);
    EXPECT_TRUE(files.calls.empty()) << "the destination was looked at";

    EngineFolders fresh;
    run = runInstall(fresh, {false, true});
    EXPECT_EQ(run.outcome, Outcome(openedLater));
    EXPECT_EQ(run.runningCalls, 2);
    EXPECT_FALSE(std::filesystem::exists(fresh.temp.path() / "Documents"));

    // Asked twice even when there is nothing to write; then a second install changes nothing.
    EXPECT_EQ(runInstall(fresh).outcome, Outcome(SetupResult{2, 0}));
    const auto before = snapshot(fresh.temp.path());
    run = runInstall(fresh);
    EXPECT_EQ(run.outcome, Outcome(SetupResult{0, 2}));
    EXPECT_EQ(run.runningCalls, 2);
    EXPECT_EQ(snapshot(fresh.temp.path()), before);
}

// Another party's file comes under the second name after planning: where there was none, or
// where a cut-short write of ours was to be finished. Either way the first file is removed and
// the disk holds only what the other party made: "Nothing has changed" is true.
TEST(Install, AFileThatAppearsAfterPlanningIsLeftAloneAndOurFilesRemoved)
{
    const std::string presenter = presenterManifest();
    const std::pair<std::string, Outcome> cases[] = {
        {"", Outcome(std::string(
                 "The file \u201czarpel_presenter.xml\u201d couldn\u2019t be saved in the folder "
                 "\u201cwef\u201d because a file with the same name already exists."))},
        {presenter.substr(0, presenter.size() / 2), Outcome(foreignNamed("zarpel_presenter.xml"))},
    };
    for (const auto& [prefix, outcome] : cases) {
        SCOPED_TRACE(prefix.empty() ? "no file at planning" : "a prefix at planning");
        EngineFolders folders;
        folders.temp.makeFolder("Documents/wef");
        if (!prefix.empty()) {
            inWef(folders, "zarpel_presenter.xml", prefix);
        }
        const auto run =
            runInstall(folders, {false, false}, test_support::realFileManager(), [&](int call) {
                if (call == 1) {
                    inWef(folders, "zarpel_presenter.xml", "someone else's");
                }
            });
        EXPECT_EQ(run.outcome, outcome);
        EXPECT_EQ(snapshot(folders.destinationPath()),
                  (Snapshot{{"zarpel_presenter.xml", "file:someone else's"}}));
    }
}

TEST(Install, FifosAndSocketsNamedXmlNeverBlockTheSurvey)
{
    EngineFolders folders;
    folders.temp.makeFolder("Documents/wef");
    folders.temp.makeFifo("Documents/wef/pipe.xml");
    folders.temp.makeSocket("Documents/wef/socket.xml");
    auto running = std::async(std::launch::async, [&] { return runInstall(folders); });
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ::close(::open((folders.destinationPath() / "pipe.xml").c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "install blocked on a FIFO";
    }
    EXPECT_EQ(running.get().outcome, Outcome(SetupResult{2, 0}));

    EngineFolders blocked;
    blocked.temp.makeFolder("Documents/wef");
    blocked.temp.makeFifo("Documents/wef/zarpel.xml");
    inWef(blocked, ".zarpel-0123456789abcdef.partial", "<Office");
    const Snapshot before = snapshot(blocked.temp.path());
    EXPECT_EQ(runInstall(blocked).outcome, Outcome(foreignNamed("zarpel.xml")));
    EXPECT_EQ(snapshot(blocked.temp.path()), before);
}

TEST(Install, WritesInTableOrderAndVerifiesEachFileBeforeTheNext)
{
    EngineFolders folders;
    test_support::FaultyFileManager files;
    EXPECT_EQ(runInstall(folders, {false, false}, files).outcome, Outcome(SetupResult{2, 0}));
    const std::string wef = folders.destination.path();
    std::vector<std::string> changes;
    for (const auto& call : files.calls) {
        if (call.find(wef) != std::string::npos && !call.starts_with("exists") &&
            !call.starts_with("open-folder")) {
            changes.push_back(call);
        }
    }
    EXPECT_EQ(changes, (std::vector<std::string>{
                           "create-folder " + wef,
                           // Locked before anything is made inside, and surveyed again.
                           "lock " + wef,
                           "list " + wef,
                           "publish " + wef + "/zarpel.xml",
                           "read " + wef + "/zarpel.xml",
                           "publish " + wef + "/zarpel_presenter.xml",
                           "read " + wef + "/zarpel_presenter.xml",
                       }));
}

// A byte changed on the way back, the file cut short under its name once it was named, or
// another file with the same bytes renamed onto the name: each fails the read-back, and the
// rollback removes only the file this call published.
TEST(Install, AReadBackThatDiffersRemovesTheFileAndStops)
{
    enum class Change { byte, cutShort, replaced };
    const std::pair<Change, const char*> changes[] = {
        {Change::byte, "a byte changed"},
        {Change::cutShort, "cut short"},
        {Change::replaced, "replaced by a copy"},
    };
    for (const auto& tried : changes) {
        // A copy, not a structured binding, for the lambda below to capture.
        const Change change = tried.first;
        SCOPED_TRACE(tried.second);
        EngineFolders folders;
        const auto first = folders.destinationPath() / "zarpel.xml";
        const auto copy = folders.temp.write("copy.xml", zarpelManifest());
        bool changed = change == Change::byte;
        platform::PosixOptions options;
        options.beforeChange = [&] {
            if (!changed && std::filesystem::exists(first)) {
                changed = true;
                if (change == Change::cutShort) {
                    std::filesystem::resize_file(first, std::filesystem::file_size(first) / 2);
                } else {
                    std::filesystem::rename(copy.path(), first);
                }
            }
        };
        test_support::FaultyFileManager files(options);
        if (change == Change::byte) {
            files.corruptReadsOf = folders.destination.appending("zarpel.xml");
        }
        EXPECT_EQ(runInstall(folders, {false, false}, files).outcome, Outcome(unverified));
        EXPECT_TRUE(changed);
        const Snapshot left = change == Change::replaced
                                  ? Snapshot{{"zarpel.xml", "file:" + zarpelManifest()}}
                                  : Snapshot{};
        EXPECT_EQ(snapshot(folders.destinationPath()), left);
        EXPECT_TRUE(std::filesystem::is_directory(folders.destinationPath()));
    }
}

// Numbers the operations of a clean run, to aim faults at chosen ones.
int operationNumber(const test_support::FaultyFileManager& probe, const std::string& call)
{
    int number = 0;
    for (const auto& made : probe.calls) {
        number += made.starts_with("exists") ? 0 : 1;
        if (made == call) {
            return number;
        }
    }
    return -1;
}

TEST(Install, ARollbackRemovesEveryFileEvenWhenARemovalFails)
{
    EngineFolders folders;
    folders.temp.makeFolder("Documents/wef");
    const auto before = snapshot(folders.temp.path());
    test_support::FaultyFileManager probe;
    ASSERT_EQ(runInstall(folders, {false, false}, probe).outcome, Outcome(SetupResult{2, 0}));
    const int secondReadBack =
        operationNumber(probe, "read " + folders.destination.path() + "/zarpel_presenter.xml");
    ASSERT_GT(secondReadBack, 0);
    std::filesystem::remove(folders.destinationPath() / "zarpel.xml");
    std::filesystem::remove(folders.destinationPath() / "zarpel_presenter.xml");
    ASSERT_EQ(snapshot(folders.temp.path()), before);

    // The second read-back fails, then the removal of the first file: the second file is still
    // removed, and the read-back's failure is the one reported.
    test_support::FaultyFileManager files;
    files.failAt(secondReadBack, test_support::FaultyFileManager::Mode::once);
    files.alsoFailAt(secondReadBack + 1);
    const auto run = runInstall(folders, {false, false}, files);
    ASSERT_EQ(files.faults().size(), 2u);
    EXPECT_EQ(run.outcome, Outcome(files.faults().front().message));
    EXPECT_EQ(files.calls.back(), "remove " + folders.destination.path() + "/zarpel_presenter.xml");
    EXPECT_EQ(snapshot(folders.destinationPath()),
              (Snapshot{{"zarpel.xml", "file:" + zarpelManifest()}}));
}

// The first file was found cut short and finished, then publishing the second fails: the
// rollback keeps the finished file, which this call did not create.
TEST(Install, ARollbackKeepsAFileThatItOnlyFinished)
{
    const std::string whole = zarpelManifest();
    EngineFolders folders;
    inWef(folders, "zarpel.xml", whole.substr(0, whole.size() / 2));
    test_support::FaultyFileManager probe;
    ASSERT_EQ(runInstall(folders, {false, false}, probe).outcome, Outcome(SetupResult{2, 0}));
    const int secondPublish =
        operationNumber(probe, "publish " + folders.destination.path() + "/zarpel_presenter.xml");
    ASSERT_GT(secondPublish, 0);
    std::filesystem::remove(folders.destinationPath() / "zarpel_presenter.xml");
    inWef(folders, "zarpel.xml", whole.substr(0, whole.size() / 2));

    test_support::FaultyFileManager files;
    files.failAt(secondPublish, test_support::FaultyFileManager::Mode::once);
    const auto run = runInstall(folders, {false, false}, files);
    ASSERT_EQ(files.faults().size(), 1u);
    EXPECT_EQ(run.outcome, Outcome(files.faults().front().message));
    EXPECT_EQ(snapshot(folders.destinationPath()), (Snapshot{{"zarpel.xml", "file:" + whole}}));
}

// Running out of memory while the second file is published: the first is removed all the same,
// and the failure goes on to the caller as it is.
TEST(Install, AFailureOfAnotherKindStillRollsBack)
{
    EngineFolders folders;
    test_support::FaultyFileManager probe;
    ASSERT_EQ(runInstall(folders, {false, false}, probe).outcome, Outcome(SetupResult{2, 0}));
    const int secondPublish =
        operationNumber(probe, "publish " + folders.destination.path() + "/zarpel_presenter.xml");
    ASSERT_GT(secondPublish, 0);
    std::filesystem::remove_all(folders.temp.path() / "Documents");

    test_support::FaultyFileManager files;
    files.outOfMemory = true;
    files.failAt(secondPublish, test_support::FaultyFileManager::Mode::once);
    EXPECT_THROW(ZarpelSetup::install(
                     folders.resources, folders.destination, [] { return false; }, files),
                 std::bad_alloc);
    EXPECT_EQ(files.calls.back(), "remove " + folders.destination.path() + "/zarpel.xml");
    EXPECT_EQ(snapshot(folders.destinationPath()), Snapshot{});
}

} // namespace

// Another party renames its file onto the name of ours just as the rollback comes to remove it:
// that file survives under the name, and ours is gone.
TEST(Install, ARollbackNeverRemovesAFileRenamedOntoOurName)
{
    EngineFolders folders;
    folders.temp.makeFolder("Documents/wef");
    test_support::FaultyFileManager probe;
    ASSERT_EQ(runInstall(folders, {false, false}, probe).outcome, Outcome(SetupResult{2, 0}));
    const int secondPublish =
        operationNumber(probe, "publish " + folders.destination.path() + "/zarpel_presenter.xml");
    std::filesystem::remove(folders.destinationPath() / "zarpel.xml");
    std::filesystem::remove(folders.destinationPath() / "zarpel_presenter.xml");

    const auto theirs = folders.temp.write("theirs.xml", "another party's");
    bool rollingBack = false;
    bool renamed = false;
    platform::PosixOptions options;
    options.beforeChange = [&] {
        if (rollingBack && !renamed) {
            renamed = true;
            std::filesystem::rename(theirs.path(), folders.destinationPath() / "zarpel.xml");
        }
    };
    test_support::FaultyFileManager files(options);
    files.beforeEach = [&](const std::string& call) {
        rollingBack = rollingBack || call.starts_with("remove ");
    };
    files.failAt(secondPublish, test_support::FaultyFileManager::Mode::once);
    const auto run = runInstall(folders, {false, false}, files);
    ASSERT_EQ(files.faults().size(), 1u);
    EXPECT_EQ(run.outcome, Outcome(files.faults().front().message));
    EXPECT_TRUE(renamed);
    EXPECT_EQ(snapshot(folders.destinationPath()),
              (Snapshot{{"zarpel.xml", "file:another party's"}}));
}

// What an interrupted publication leaves is removed before the next one writes: exactly the
// hidden temporaries' names, and only ordinary files.
TEST(Install, RemovesLeftoverTemporariesAndNothingLikeThem)
{
    EngineFolders folders;
    const std::string leftover = ".zarpel-0123456789abcdef.partial";
    inWef(folders, leftover, "<OfficeApp><Id>98b4939f");
    inWef(folders, ".zarpel-0123456789ABCDEF.partial", "theirs");
    inWef(folders, ".zarpel-0123.partial", "theirs");
    inWef(folders, "x.zarpel-0123456789abcdef.partial", "theirs");
    inWef(folders, "target", "theirs");
    folders.temp.makeLink("Documents/wef/.zarpel-1123456789abcdef.partial",
                          folders.destinationPath() / "target");
    folders.temp.makeFolder("Documents/wef/.zarpel-2123456789abcdef.partial");
    Snapshot expected = snapshot(folders.destinationPath());
    expected.erase(leftover);
    expected["zarpel.xml"] = "file:" + zarpelManifest();
    expected["zarpel_presenter.xml"] = "file:" + presenterManifest();
    EXPECT_EQ(runInstall(folders).outcome, Outcome(SetupResult{2, 0}));
    EXPECT_EQ(snapshot(folders.destinationPath()), expected);
}

// Leftovers are removed also when both manifests are there already and nothing is written.
TEST(Install, RemovesLeftoverTemporariesAlsoWhenNothingIsWritten)
{
    EngineFolders folders;
    inWef(folders, ".zarpel-0123456789abcdef.partial", "<OfficeApp><Id>98b4939f");
    inWef(folders, "zarpel.xml", zarpelManifest());
    inWef(folders, "zarpel_presenter.xml", presenterManifest());
    EXPECT_EQ(runInstall(folders).outcome, Outcome(SetupResult{0, 2}));
    EXPECT_EQ(snapshot(folders.destinationPath()),
              (Snapshot{{"zarpel.xml", "file:" + zarpelManifest()},
                        {"zarpel_presenter.xml", "file:" + presenterManifest()}}));
}

} // namespace zarpel
