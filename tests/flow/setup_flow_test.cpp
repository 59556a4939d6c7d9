// The "Set up Zarpel" run without a window: fake platform services where the real thing cannot
// show the case (PowerPoint installed or running, the user's answer in the panel), the real file
// manager over a temporary home folder.
#include "flow/setup_flow.h"
#include "platform/posix/posix_file_manager.h"
#include "platform/posix/posix_io.h"
#include "settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/fakes.h"
#include "tests/support/faulty_file_manager.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_folder.h"

#include <cerrno>
#include <new>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::Location;
using test_support::ScopedHome;
using test_support::snapshot;

const std::string support(settings::supportAddress);
const std::string notInstalled =
    "Install and open Microsoft PowerPoint once, then return to Zarpel setup.";
const std::string running =
    "Save your presentation and quit PowerPoint, then click Set up Zarpel again.";
const std::string noContainer =
    "Open PowerPoint once so it can prepare its folders, then quit it and return here.";
const std::string cancelled = "Setup cancelled. No add-in files were changed.";
const std::string differentFolder = "macOS opened a different folder. No files were changed. "
                                    "Please contact " +
                                    support + " so we can help complete setup.";
const std::string guidance =
    "\n\nOpen a presentation. Choose Home \u2192 Add-ins, then Zarpel under Developer Add-ins "
    "(look "
    "under More Add-ins if needed). The Zarpel button opens your sign-in panel.";
const std::string ready = "Zarpel is ready." + guidance;
const std::string readyPreserved =
    "Zarpel is ready. Your existing connections were preserved." + guidance;

std::string failed(const std::string& description)
{
    return description + "\nIf you need help: " + support + ".";
}

// The flow over stand-in services: a fake workspace, bundle and panel, and the given file
// manager. The bundle points at the project's resources unless told otherwise.
struct FlowHarness {
    test_support::FakeWorkspace workspace;
    test_support::FakeBundle bundle;
    test_support::FakeFolderPanel panel;
    SetupFlow flow;

    explicit FlowHarness(platform::FileManager& files = test_support::realFileManager())
        : flow(platform::Services{workspace, bundle, files, panel})
    {
        bundle.folder = Location::directory(ZARPEL_RESOURCES_DIR);
        workspace.application = Location("/apps/powerpoint.desktop");
    }
};

struct Case {
    const char* name;
    bool installed = true;
    std::vector<int> runningCounts{0};
    bool container = true;
    // Arranges the home folder further, after the container folders.
    std::function<void(ScopedHome&)> arrange = [](ScopedHome&) {};
    // The panel's answer, relative to the home folder; none cancels.
    std::optional<std::string> answer =
        "Library/Containers/com.microsoft.Powerpoint/Data/Documents/";
    bool resources = true;
    bool grants = true;

    std::optional<std::string> status;
    int panels = 1;
    bool accessed = true;
    bool succeeded = false;
    // Files expected in wef afterwards, by name; empty when none should exist.
    std::vector<std::string> wef = {};
};

TEST(SetupFlow, Runs)
{
    const auto documents = "Library/Containers/com.microsoft.Powerpoint/Data/Documents";
    const Case cases[] = {
        {.name = "PowerPoint missing",
         .installed = false,
         .status = notInstalled,
         .panels = 0,
         .accessed = false},
        {.name = "running",
         .runningCounts = {1},
         .status = running,
         .panels = 0,
         .accessed = false},
        {.name = "running without a container",
         .runningCounts = {2},
         .container = false,
         .status = running,
         .panels = 0,
         .accessed = false},
        {.name = "container missing",
         .container = false,
         .status = noContainer,
         .panels = 0,
         .accessed = false},
        {.name = "a plain file at the Documents path passes",
         .container = false,
         .arrange = [](ScopedHome& h) { h.temp.write(h.documents(), "plain"); },
         .answer = std::nullopt,
         .status = cancelled,
         .accessed = false},
        {.name = "cancel", .answer = std::nullopt, .status = cancelled, .accessed = false},
        {.name = "trailing separator",
         .answer = std::string(documents) + "/",
         .status = ready,
         .succeeded = true,
         .wef = {"zarpel.xml", "zarpel_presenter.xml"}},
        {.name = "dot components",
         .answer = "Library/./Containers/com.microsoft.Powerpoint/Data/./Documents/.",
         .status = ready,
         .succeeded = true,
         .wef = {"zarpel.xml", "zarpel_presenter.xml"}},
        {.name = "dot-dot components",
         .answer = "Library/Containers/com.microsoft.Powerpoint/Data/Documents/../Documents",
         .status = ready,
         .succeeded = true,
         .wef = {"zarpel.xml", "zarpel_presenter.xml"}},
        {.name = "a different folder",
         .answer = "Documents",
         .status = differentFolder,
         .accessed = false},
        {.name = "engine failure",
         .arrange = [](ScopedHome& h) { h.temp.makeLink(h.documents() + "/wef", h.temp.path()); },
         .status = failed("The PowerPoint setup folder is redirected. Contact " + support +
                          " so we can preserve your existing setup.")},
        {.name = "PowerPoint opens during setup",
         .runningCounts = {0, 0, 1},
         .status = failed("PowerPoint has opened. Please quit it before continuing.")},
        {.name = "success",
         .status = ready,
         .succeeded = true,
         .wef = {"zarpel.xml", "zarpel_presenter.xml"}},
        {.name = "success without access grants",
         .grants = false,
         .status = ready,
         .succeeded = true,
         .wef = {"zarpel.xml", "zarpel_presenter.xml"}},
        {.name = "success with a preserved copy",
         .arrange =
             [](ScopedHome& h) {
                 h.temp.write(h.documents() + "/wef/mine.xml", test_support::zarpelManifest());
             },
         .status = readyPreserved,
         .succeeded = true,
         .wef = {"mine.xml", "zarpel_presenter.xml"}},
        {.name = "nothing left to install",
         .arrange =
             [](ScopedHome& h) {
                 h.temp.write(h.documents() + "/wef/a.xml", test_support::zarpelManifest());
                 h.temp.write(h.documents() + "/wef/b.xml", test_support::presenterManifest());
             },
         .status = readyPreserved,
         .succeeded = true,
         .wef = {"a.xml", "b.xml"}},
        {.name = "resource folder missing", .resources = false, .status = std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedHome home;
        if (c.container) {
            home.temp.makeFolder(home.documents());
        }
        c.arrange(home);
        FlowHarness h;
        if (!c.resources) {
            h.bundle.folder = std::nullopt;
        }
        if (!c.installed) {
            h.workspace.application = std::nullopt;
        }
        h.workspace.runningCounts = c.runningCounts;
        h.panel.grants = c.grants;
        if (c.answer) {
            h.panel.answer = Location((home.temp.path() / *c.answer).string(), true);
        }

        const SetupOutcome outcome = h.flow.install();

        EXPECT_EQ(outcome, (SetupOutcome{c.status, c.succeeded}));
        EXPECT_EQ(h.panel.questions, c.panels);
        std::vector<std::string> access;
        if (c.accessed) {
            access.push_back("start " + h.panel.answer->path());
            if (c.grants) {
                access.push_back("stop " + h.panel.answer->path());
            }
        }
        EXPECT_EQ(h.panel.accessCalls, access);
        std::vector<std::string> wef;
        for (const auto& [name, kind] : snapshot(home.temp.path() / home.documents() / "wef")) {
            wef.push_back(name);
        }
        if (!std::filesystem::is_symlink(home.temp.path() / home.documents() / "wef")) {
            EXPECT_EQ(wef, c.wef);
        }
    }
}

TEST(SetupFlow, ACancelledRunCanBeRepeatedAndAsksEverythingAgain)
{
    ScopedHome home;
    home.temp.makeFolder(home.documents());
    FlowHarness h;
    EXPECT_EQ(h.flow.install().status, cancelled);
    const auto firstRun = h.workspace.calls;
    EXPECT_EQ(h.flow.install().status, cancelled);
    EXPECT_EQ(h.panel.questions, 2);
    EXPECT_EQ(h.workspace.calls.size(), 2 * firstRun.size());
    EXPECT_EQ(firstRun, (std::vector<std::string>{"url com.microsoft.Powerpoint",
                                                  "running com.microsoft.Powerpoint"}));
}

// A file manager whose folders cannot be opened, for a failure that is neither the engine's
// nor the file layer's.
template <typename Failure> class FailingFileManager final : public platform::FileManager {
public:
    explicit FailingFileManager(Failure failure)
        : failure_(std::move(failure))
    {
    }
    Location homeFolder() override { return real_.homeFolder(); }
    platform::Existence existence(const Location& location) override
    {
        return real_.existence(location);
    }
    platform::Bytes readWholeFile(const Location& file) override
    {
        return real_.readWholeFile(file);
    }
    platform::FileType itemType(const Location& item) override { return real_.itemType(item); }
    std::unique_ptr<platform::Folder> openFolder(const Location&) override { throw failure_; }

private:
    Failure failure_;
    platform::PosixFileManager real_;
};

TEST(SetupFlow, AFailureOfAnotherKindIsToldInASentenceOfOurs)
{
    ScopedHome home;
    home.temp.makeFolder(home.documents());
    const auto answer = Location::directory(home.documentsLocation().path());
    const auto run = [&](platform::FileManager& files) {
        FlowHarness h(files);
        h.panel.answer = answer;
        return h.flow.install();
    };
    FailingFileManager outOfMemory{std::bad_alloc()};
    FailingFileManager library{std::runtime_error("basic_string::_M_create")};
    FailingFileManager notAnException{42};
    EXPECT_EQ(
        run(outOfMemory),
        (SetupOutcome{failed("Zarpel setup ran out of memory. Quit other programs and try again."),
                      false}));
    const SetupOutcome unexpected{
        failed("Zarpel setup stopped because of an unexpected problem. Please try again."), false};
    EXPECT_EQ(run(library), unexpected);
    EXPECT_EQ(run(notAnException), unexpected);
}

} // namespace

namespace {

TEST(SetupFlow, AFailureBeforeThePanelIsToldAndNothingEscapes)
{
    ScopedHome home;
    home.temp.makeFolder(home.documents());
    FlowHarness h;
    h.workspace.broken = true;
    EXPECT_EQ(
        h.flow.install(),
        (SetupOutcome{
            failed("Zarpel setup stopped because of an unexpected problem. Please try again."),
            false}));
    EXPECT_EQ(h.panel.questions, 0);
    EXPECT_TRUE(h.panel.accessCalls.empty());
}

// Where looking into PowerPoint's container is not permitted, the run goes on to the panel, and
// the confirmed folder decides; only a folder known to be missing stops it.
TEST(SetupFlow, AContainerThatCannotBeLookedIntoIsLeftToThePanel)
{
    ScopedHome home;
    home.temp.makeFolder(home.documents());
    test_support::FaultyFileManager files;
    files.cannotTell = home.documentsLocation();
    FlowHarness h(files);
    h.panel.answer = home.documentsLocation();
    EXPECT_EQ(h.flow.install(), (SetupOutcome{ready, true}));
    EXPECT_EQ(h.panel.questions, 1);

    ScopedHome empty;
    test_support::FaultyFileManager definite;
    FlowHarness missing(definite);
    EXPECT_EQ(missing.flow.install(), (SetupOutcome{noContainer, false}));
    EXPECT_EQ(missing.panel.questions, 0);
}

// Where the container's folders cannot be looked into, a cancel is a cancel whether or not the
// container is there: a sandbox may open the panel away from a container that exists, so the run
// cannot tell the user to open PowerPoint first.
TEST(SetupFlow, ACancelIsToldAsOneWhereTheContainerCannotBeLookedInto)
{
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "the container is there" : "there is no container");
        ScopedHome home;
        if (exists) {
            home.temp.makeFolder(home.documents());
        }
        test_support::FaultyFileManager files;
        files.cannotTell = home.documentsLocation();
        FlowHarness h(files);
        EXPECT_EQ(h.flow.install(), (SetupOutcome{cancelled, false}));
        EXPECT_EQ(h.panel.questions, 1);
        EXPECT_FALSE(std::filesystem::exists(home.temp.path() / home.documents() / "wef"));
    }
}

// The system refuses access to the chosen folder after the grant, as a sandbox does or where
// the user declined macOS's question about PowerPoint's data: our sentence, nothing changed, and
// the next click tries again.
TEST(SetupFlow, AccessRefusedAfterTheGrantIsToldAndTheNextClickTriesAgain)
{
    const std::string refused = failed(
        "macOS did not let Zarpel Setup use PowerPoint\u2019s folder, so no files were changed. "
        "Quit Zarpel Setup, open it again and click Set up Zarpel; when macOS asks, allow Zarpel "
        "Setup to access data from other apps.");
    // Each operation in turn is refused, until a run meets no refusal.
    bool changedBeforeARefusal = false;
    for (int at = 1;; ++at) {
        SCOPED_TRACE(at);
        ScopedHome home;
        home.temp.makeFolder(home.documents());
        test_support::FaultyFileManager files;
        files.accessRefused = true;
        files.failAt(at, test_support::FaultyFileManager::Mode::once);
        FlowHarness h(files);
        h.panel.answer = home.documentsLocation();
        const auto before = snapshot(home.temp.path() / home.documents());

        const SetupOutcome first = h.flow.install();
        if (files.faults().empty()) {
            EXPECT_EQ(first, (SetupOutcome{ready, true}));
            break;
        }
        EXPECT_EQ(first, (SetupOutcome{refused, false}));
        changedBeforeARefusal = changedBeforeARefusal || files.faults().front().afterChange;
        // No file changed; the engine may leave the empty wef folder it made.
        auto after = snapshot(home.temp.path() / home.documents());
        if (after == test_support::Snapshot{{"wef", "folder"}}) {
            after.clear();
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(h.flow.install(), (SetupOutcome{ready, true}));
    }
    EXPECT_TRUE(changedBeforeARefusal);

    // A folder's own permissions (EACCES, as the file layer maps it) keep its sentence.
    ScopedHome home;
    home.temp.makeFolder(home.documents());
    FailingFileManager ownPermissions{
        platform::FileError(platform::FileError::Operation::list, home.documentsLocation(),
                            platform::posix::reasonOf(EACCES), {EACCES, std::system_category()})};
    FlowHarness h(ownPermissions);
    h.panel.answer = home.documentsLocation();
    const auto outcome = h.flow.install();
    ASSERT_TRUE(outcome.status);
    EXPECT_EQ(*outcome.status, failed(platform::FileError(platform::FileError::Operation::list,
                                                          home.documentsLocation(),
                                                          platform::FileError::Reason::noPermission)
                                          .what()));
}

} // namespace

} // namespace zarpel
