// The Linux workspace and the main bundle against real things: desktop entries in a temporary
// XDG data folder, real processes started from copies of small programs, and copies of this
// program placed where the build tree and an installation put the executable.
#include "platform/linux/linux_workspace.h"
#include "platform/linux/main_bundle.h"
#include "platform/posix/posix_file_manager.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

namespace fs = std::filesystem;
using platform::Location;

// GIO reads the XDG folders once per process, so they are set before any test runs.
test_support::TempFolder* xdg = nullptr;

// The programs sit in a folder whose name has a space, as installed applications' often do.
fs::path bin()
{
    return xdg->path() / "my bin";
}
fs::path standIn()
{
    return bin() / "stand-in";
}

// Waits until `done` holds, for at most a few seconds.
template <typename Condition> bool eventually(Condition done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

pid_t startStandIn()
{
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string program = standIn().string();
        ::execl(program.c_str(), program.c_str(), "30", nullptr);
        ::_exit(127);
    }
    return child;
}

void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// Waits until the application runs, then ends its processes; false when it never ran.
bool stopOnceRunning(platform::LinuxWorkspace& workspace, const char* id)
{
    std::vector<int> running;
    const bool ran = eventually([&] {
        running = workspace.runningProcesses(id);
        return !running.empty();
    });
    for (const int pid : running) {
        ::kill(pid, SIGTERM);
    }
    return ran;
}

TEST(LinuxWorkspace, FindsTheApplicationByItsDesktopEntry)
{
    platform::LinuxWorkspace workspace;
    EXPECT_EQ(workspace.applicationLocation("com.zarpel.StandIn"),
              Location((xdg->path() / "data/applications/com.zarpel.StandIn.desktop").string()));
    EXPECT_EQ(workspace.applicationLocation("com.zarpel.Missing"), std::nullopt);
    EXPECT_TRUE(workspace.runningProcesses("com.zarpel.Missing").empty());
}

TEST(LinuxWorkspace, TellsWhetherTheEntrysProgramIsRunning)
{
    platform::LinuxWorkspace workspace;
    for (const char* id : {"com.zarpel.StandIn", "com.zarpel.ByPath", "com.zarpel.TryExec"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(workspace.runningProcesses(id).empty());
        const pid_t child = startStandIn();
        ASSERT_GT(child, 0);
        EXPECT_TRUE(
            eventually([&] { return workspace.runningProcesses(id) == std::vector<int>{child}; }));
        stop(child);
        EXPECT_TRUE(workspace.runningProcesses(id).empty());
    }
    // Another program's processes do not count, even one started with the same name.
    EXPECT_TRUE(workspace.runningProcesses("com.zarpel.Other").empty());
}

TEST(LinuxWorkspace, LaunchesTheApplicationWithoutWaitingForIt)
{
    platform::LinuxWorkspace workspace;
    const auto application = workspace.applicationLocation("com.zarpel.StandIn");
    ASSERT_TRUE(application.has_value());
    const auto start = std::chrono::steady_clock::now();
    workspace.launchApplication(*application);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(stopOnceRunning(workspace, "com.zarpel.StandIn"));
    EXPECT_TRUE(
        eventually([&] { return workspace.runningProcesses("com.zarpel.StandIn").empty(); }));
}

TEST(LinuxWorkspace, StartsNoSecondInstanceOfARunningApplication)
{
    platform::LinuxWorkspace workspace;
    const pid_t running = startStandIn();
    ASSERT_GT(running, 0);
    ASSERT_TRUE(eventually(
        [&] { return workspace.runningProcesses("com.zarpel.StandIn") == std::vector{running}; }));
    workspace.launchApplication(*workspace.applicationLocation("com.zarpel.StandIn"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto instances = workspace.runningProcesses("com.zarpel.StandIn");
    EXPECT_EQ(instances, std::vector{running});
    for (const int pid : instances) {
        if (pid != running) {
            ::kill(pid, SIGTERM);
        }
    }
    stop(running);
}

// An X display of its own (Xvfb, no window manager) for as long as it lives.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        server_ = ::fork();
        if (server_ == 0) {
            // The server ends with the test, even when the test crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                     "800x600x24", nullptr);
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes the number and the line's end in two writes, and dies when the second
        // finds the pipe closed: read up to the line's end.
        std::string number;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(ready[0]);
        if (!number.empty()) {
            name_ = ":" + number;
        }
    }
    ~VirtualDisplay()
    {
        if (server_ > 0) {
            stop(server_);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when no server started.
    const std::string& name() const { return name_; }

private:
    pid_t server_ = -1;
    std::string name_;
};

// The viewable top-level windows from the bottom of the stack to the top, with their
// _NET_WM_PID (0 when they have none).
std::vector<std::pair<xcb_window_t, uint32_t>> topLevelWindows(xcb_connection_t* x)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const char name[] = "_NET_WM_PID";
    auto* atom = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, sizeof(name) - 1, name), nullptr);
    auto* tree = xcb_query_tree_reply(x, xcb_query_tree(x, root), nullptr);
    std::vector<std::pair<xcb_window_t, uint32_t>> windows;
    for (int i = 0; tree != nullptr && i < xcb_query_tree_children_length(tree); ++i) {
        const xcb_window_t window = xcb_query_tree_children(tree)[i];
        auto* attributes =
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
        const bool viewable =
            attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) {
            continue;
        }
        auto* pid = xcb_get_property_reply(
            x, xcb_get_property(x, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool hasPid = pid != nullptr && xcb_get_property_value_length(pid) == 4;
        windows.emplace_back(window,
                             hasPid ? *static_cast<uint32_t*>(xcb_get_property_value(pid)) : 0);
        std::free(pid);
    }
    std::free(tree);
    std::free(atom);
    return windows;
}

xcb_window_t focusedWindow(xcb_connection_t* x)
{
    auto* reply = xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr);
    const xcb_window_t focus = reply != nullptr ? reply->focus : 0;
    std::free(reply);
    return focus;
}

// With no window manager, as with one: a second open of a running application brings its
// window to the front with the keyboard focus, and starts nothing.
TEST(LinuxWorkspace, BringsARunningApplicationsWindowToTheFront)
{
    const VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start (scripts/install-deps test)";
    // Ended before the display, whatever the test finds.
    struct Session {
        xcb_connection_t* x = nullptr;
        pid_t standIn = -1;
        Session() = default;
        Session(const Session&) = delete;
        Session& operator=(const Session&) = delete;
        ~Session()
        {
            if (x != nullptr) {
                xcb_disconnect(x);
            }
            if (standIn > 0) {
                stop(standIn);
            }
            ::unsetenv("DISPLAY");
        }
    } session;
    ::setenv("DISPLAY", display.name().c_str(), 1);
    platform::LinuxWorkspace workspace;
    const auto application = workspace.applicationLocation("com.zarpel.Windowed");
    ASSERT_TRUE(application.has_value());
    const pid_t running = ::fork();
    if (running == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // In the sanitizer build: the X keyboard library's keymap reading trips the strndup check
        // inside that system library, before the stand-in has a window.
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        ::setenv(
            "ASAN_OPTIONS",
            (std::string(sanitizer != nullptr ? sanitizer : "") + ":intercept_strndup=0").c_str(),
            1);
        const std::string program = (bin() / "windowed").string();
        ::execl(program.c_str(), program.c_str(), nullptr);
        ::_exit(127);
    }
    session.standIn = running;
    xcb_connection_t* x = xcb_connect(display.name().c_str(), nullptr);
    session.x = x;
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    xcb_window_t standIn = 0;
    ASSERT_TRUE(eventually([&] {
        for (const auto& [window, pid] : topLevelWindows(x)) {
            standIn = static_cast<pid_t>(pid) == running ? window : standIn;
        }
        return standIn != 0;
    })) << "the stand-in's window never showed";

    // Another window over it, with the keyboard.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const xcb_window_t other = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, other, screen->root, 0, 0, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(x, other);
    xcb_set_input_focus(x, XCB_INPUT_FOCUS_PARENT, other, XCB_CURRENT_TIME);
    xcb_flush(x);
    ASSERT_TRUE(eventually(
        [&] { return focusedWindow(x) == other && topLevelWindows(x).back().first == other; }));

    workspace.launchApplication(*application);
    EXPECT_TRUE(eventually(
        [&] { return focusedWindow(x) == standIn && topLevelWindows(x).back().first == standIn; }));
    EXPECT_EQ(workspace.runningProcesses("com.zarpel.Windowed"), std::vector{running});
}

TEST(LinuxWorkspace, OpensAURLWithTheDefaultHandler)
{
    platform::LinuxWorkspace workspace;
    EXPECT_TRUE(workspace.openWebPage("zarpel-test://help"));
    EXPECT_TRUE(stopOnceRunning(workspace, "com.zarpel.Handler"));
    EXPECT_FALSE(workspace.openWebPage("zarpel-unknown-scheme://nothing"));
}

// Runs a copy of this test program placed at `program`, which prints its resource folder.
std::string resourceFolderSeenBy(const fs::path& program)
{
    fs::create_directories(program.parent_path());
    fs::copy_file("/proc/self/exe", program);
    const std::string command = "'" + program.string() + "' --print-resource-folder";
    std::FILE* output = ::popen(command.c_str(), "r");
    char line[4096] = {};
    const bool read = output != nullptr && std::fgets(line, sizeof(line), output) != nullptr;
    if (output != nullptr) {
        ::pclose(output);
    }
    return read ? std::string(line) : "(no answer)";
}

TEST(MainBundle, FindsTheResourcesInTheBuildTreeAndAfterInstallation)
{
    test_support::TempFolder temp;
    temp.makeFolder("build/resources");
    temp.makeFolder("usr/share/zarpel-setup/resources");
    temp.makeFolder("bare");
    EXPECT_EQ(resourceFolderSeenBy(temp.path() / "build/program"),
              (temp.path() / "build/resources").string() + "\n");
    EXPECT_EQ(resourceFolderSeenBy(temp.path() / "usr/bin/program"),
              (temp.path() / "usr/share/zarpel-setup/resources").string() + "\n");
    EXPECT_EQ(resourceFolderSeenBy(temp.path() / "bare/program"), "none\n");
}

void writeEntry(const std::string& id, const std::string& lines)
{
    xdg->write("data/applications/" + id + ".desktop",
               "[Desktop Entry]\nType=Application\nName=" + id + "\n" + lines);
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    using namespace zarpel;
    if (argc == 2 && std::string_view(argv[1]) == "--print-resource-folder") {
        const auto folder = platform::MainBundle(test_support::realFileManager()).resourceFolder();
        std::printf("%s\n", folder ? folder->path().c_str() : "none");
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    test_support::TempFolder folder;
    xdg = &folder;
    xdg->makeFolder("my bin");
    fs::copy_file("/bin/sleep", standIn());
    fs::copy_file("/bin/sleep", bin() / "other");
    const std::string program = standIn().string();
    writeEntry("com.zarpel.StandIn", "Exec=\"" + program + "\" 30\n");
    writeEntry("com.zarpel.ByPath", "Exec=stand-in 30\n");
    writeEntry("com.zarpel.TryExec", "TryExec=" + program + "\nExec=/bin/true\n");
    // A program with a window: the stand-in PowerPoint.
    fs::copy_file(ZARPEL_STAND_IN, bin() / "windowed");
    writeEntry("com.zarpel.Windowed", "Exec=\"" + (bin() / "windowed").string() + "\"\n");
    writeEntry("com.zarpel.Other", "Exec=\"" + (bin() / "other").string() + "\"\n");
    // The URL handler is a copy of the shell that waits a little, whatever URL it is given. Its
    // output is closed so that the short-lived sleep left behind holds no pipe of the runner's.
    const std::string handler = (bin() / "handler").string();
    fs::copy_file("/bin/sh", handler);
    writeEntry("com.zarpel.Handler", "Exec=\"" + handler +
                                         "\" -c \"exec >/dev/null 2>&1 </dev/null; sleep 5\" "
                                         "handler %u\nMimeType=x-scheme-handler/zarpel-test;\n");
    xdg->write("config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/zarpel-test=com.zarpel.Handler.desktop\n");
    ::setenv("XDG_DATA_HOME", (xdg->path() / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (xdg->path() / "none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (xdg->path() / "config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (xdg->path() / "none").c_str(), 1);
    ::setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
    return RUN_ALL_TESTS();
}
