// The states of a setup, each in a throw-away home folder, for the walk-through: "arrange"
// prepares a home for one state, for a person to try it in the real program; "pictures" also
// drives the real program (the window, its services, the folder panel) through it on the
// offscreen platform and saves pictures of the window, and of the panel where the state has one.
//
//   walkthrough list                         the states: name, a tab, what it shows
//   walkthrough arrange STATE HOME           prepares HOME
//   walkthrough pictures STATE HOME FOLDER   prepares HOME, writes FOLDER/STATE.png (and
//                                            FOLDER/STATE-panel.png)
#include "app/setup_app.h"
#include "platform/qt/folder_panel_dialog.h"
#include "platform/system_services.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path container = "Library/Containers/com.microsoft.Powerpoint";
const fs::path documents = container / "Data/Documents";

enum class Answer { none, cancel, refuseThenCancel, documents };

struct State {
    const char* name;
    const char* shows;
    bool powerPoint = true;
    bool container = true;
    bool running = false;
    Answer answer = Answer::documents;
    std::function<void(const fs::path& wef)> arrange = [](const fs::path&) {};
};

fs::path here()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

std::string shipped(const char* name)
{
    std::ifstream in(here() / "resources" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

const std::vector<State>& states()
{
    static const std::vector<State> all = {
        {.name = "not-installed",
         .shows = "PowerPoint is not installed",
         .powerPoint = false,
         .answer = Answer::none},
        {.name = "never-opened",
         .shows = "PowerPoint has never been opened",
         .container = false,
         .answer = Answer::none},
        {.name = "running",
         .shows = "PowerPoint is running",
         .running = true,
         .answer = Answer::none},
        {.name = "panel", .shows = "The folder panel with its message", .answer = Answer::cancel},
        {.name = "refusal",
         .shows = "The panel refuses a folder other than Documents",
         .answer = Answer::refuseThenCancel},
        {.name = "success", .shows = "Setup succeeded"},
        {.name = "success-kept",
         .shows = "Setup succeeded, keeping a copy installed before",
         .arrange =
             [](const fs::path& wef) { write(wef / "Zarpel (old).xml", shipped("zarpel.xml")); }},
        {.name = "foreign-file",
         .shows = "A foreign file named zarpel.xml is in the way",
         .arrange =
             [](const fs::path& wef) {
                 write(wef / "zarpel.xml", "<OfficeApp><Id>11111111-2222-4333-8444-555555555555"
                                           "</Id></OfficeApp>");
             }},
        {.name = "two-copies",
         .shows = "Two copies of the add-in are installed",
         .arrange =
             [](const fs::path& wef) {
                 write(wef / "first.xml", shipped("zarpel.xml"));
                 write(wef / "second.xml", shipped("zarpel.xml"));
             }},
        {.name = "redirected",
         .shows = "The add-in folder is a symbolic link",
         .arrange =
             [](const fs::path& wef) {
                 fs::create_directories(wef.parent_path().parent_path() / "elsewhere");
                 fs::create_symlink(wef.parent_path().parent_path() / "elsewhere", wef);
             }},
    };
    return all;
}

const State* find(const std::string& name)
{
    for (const State& state : states()) {
        if (name == state.name) {
            return &state;
        }
    }
    return nullptr;
}

void arrange(const State& state, const fs::path& home)
{
    fs::create_directories(home);
    if (state.powerPoint) {
        const fs::path program = home / "Applications/Microsoft PowerPoint";
        fs::create_directories(program.parent_path());
        fs::copy_file(here() / "powerpoint_stand_in", program,
                      fs::copy_options::overwrite_existing);
        write(home / ".local/share/applications/com.microsoft.Powerpoint.desktop",
              "[Desktop Entry]\nType=Application\nName=Microsoft PowerPoint (stand-in)\nExec=\"" +
                  program.string() + "\"\n");
    }
    if (state.container) {
        fs::create_directories(home / documents);
    }
    state.arrange(home / documents / "wef");
}

// The home's environment for the program: its own home, data and configuration folders.
void enter(const fs::path& home)
{
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home / ".local/none").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

pid_t startStandIn(const fs::path& home)
{
    const std::string program = (home / "Applications/Microsoft PowerPoint").string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

platform::FolderPanelDialog* openPanel()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* panel = dynamic_cast<platform::FolderPanelDialog*>(window);
            panel != nullptr && panel->isVisible()) {
            return panel;
        }
    }
    return nullptr;
}

// Answers the panel as a person would, saving its picture on the way, while the returned timer
// lives.
std::unique_ptr<QTimer> answer(const State& state, const fs::path& home, const fs::path& out)
{
    auto driver = std::make_unique<QTimer>();
    QObject::connect(driver.get(), &QTimer::timeout,
                     [&state, home, out, timer = driver.get(), refused = false]() mutable {
                         platform::FolderPanelDialog* panel = openPanel();
                         if (panel == nullptr) {
                             return;
                         }
                         if (state.answer == Answer::documents) {
                             panel->openFolder(QString::fromStdString((home / documents).string()));
                             panel->confirmButton()->click();
                         } else if (state.answer == Answer::refuseThenCancel && !refused) {
                             // The panel opens in the container, which it refuses.
                             panel->confirmButton()->click();
                             refused = true;
                             return;
                         } else {
                             panel->grab().save(QString::fromStdString(
                                 (out / (std::string(state.name) + "-panel.png")).string()));
                             panel->reject();
                         }
                         timer->stop();
                     });
    if (state.answer != Answer::none) {
        driver->start(50);
    }
    return driver;
}

// The offscreen platform's note that it cannot raise a window says nothing about the pictures.
void quietAboutRaising(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains("does not support raise()")) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

int pictures(const State& state, const fs::path& home, const fs::path& out, int argc, char** argv)
{
    qInstallMessageHandler(quietAboutRaising);
    enter(home);
    arrange(state, home);
    fs::create_directories(out);
    pid_t standIn = -1;
    if (state.running) {
        standIn = startStandIn(home);
    }
    QApplication application(argc, argv);
    platform::SystemServices system;
    SetupApp window(system.services());
    window.applicationDidFinishLaunching();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    platform::Workspace& workspace = system.services().workspace;
    if (state.running && !QTest::qWaitFor([&] {
            return !workspace.runningApplications("com.microsoft.Powerpoint").empty();
        })) {
        std::fprintf(stderr, "walkthrough: the stand-in PowerPoint did not start\n");
        return 1;
    }
    const auto driver = answer(state, home, out);
    QTimer::singleShot(0, &window,
                       [&] { window.findChild<QPushButton*>("installButton")->click(); });
    QTest::qWait(300);
    const bool saved =
        window.grab().save(QString::fromStdString((out / state.name).string() + ".png"));
    if (standIn > 0) {
        ::kill(standIn, SIGTERM);
        ::waitpid(standIn, nullptr, 0);
    }
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list" && argc == 2) {
        for (const State& state : states()) {
            std::printf("%s\t%s\n", state.name, state.shows);
        }
        return 0;
    }
    const State* state = argc > 2 ? find(argv[2]) : nullptr;
    if (state != nullptr && mode == "arrange" && argc == 4) {
        arrange(*state, argv[3]);
        return 0;
    }
    if (state != nullptr && mode == "pictures" && argc == 5) {
        return pictures(*state, argv[3], argv[4], 1, argv);
    }
    std::fprintf(stderr, "usage: walkthrough list | arrange STATE HOME | pictures STATE HOME "
                         "FOLDER\n");
    return 2;
}
