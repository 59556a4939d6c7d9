// The states of a setup, each in a throw-away home folder, for the walk-through: "arrange"
// prepares a home for one state, for a person to try it in the real program, and "instructions"
// says what to do there; "pictures" also drives the real program (the window, its services, the
// folder panel) through it on the offscreen platform, from the keyboard as a person would, and
// saves a picture at launch and after each step, with the window's title.
//
//   walkthrough instructions STATE HOME      what to try in the state, once HOME is arranged
//   walkthrough instructions-appkit STATE HOME   the same in the Mac program on GNUstep
//   walkthrough arrange STATE HOME           prepares HOME
//   walkthrough pictures STATE HOME FOLDER   prepares HOME, writes FOLDER/STATE-N.png for each
//                                            step and prints "file, a tab, caption" for each
#include "app/qt/setup_app.h"
#include "platform/qt/folder_panel_dialog.h"
#include "platform/system_services.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

extern char** environ;

namespace zarpel {
namespace {

namespace fs = std::filesystem;

const fs::path container = "Library/Containers/com.microsoft.Powerpoint";
const fs::path documents = container / "Data/Documents";

// How the panel is answered, where the state shows it.
enum class Answer { none, cancel, refuseThenCancel, documents };

struct State {
    const char* name;
    // Read from walkthrough_states.tsv (see states()).
    std::string shows{};
    // What the window answers once the panel has been answered (or, without a panel, at once).
    const char* outcome;
    // Where the Mac program on GNUstep answers otherwise; none where it answers the same.
    const char* appKitOutcome = nullptr;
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

// The states' names and what each shows are listed in walkthrough_states.tsv, which is copied
// beside this program and which scripts/walkthrough reads before anything is built; each state's
// arrangement is here. The two must name the same states, in the same order.
std::vector<State> withWhatEachShows(std::vector<State> all)
{
    std::ifstream list(here() / "walkthrough_states.tsv");
    std::string line;
    std::size_t count = 0;
    for (; std::getline(list, line); ++count) {
        const auto tab = line.find('\t');
        if (count == all.size() || tab == std::string::npos ||
            line.substr(0, tab) != all[count].name) {
            break;
        }
        all[count].shows = line.substr(tab + 1);
    }
    if (count != all.size() || std::getline(list, line)) {
        std::fprintf(stderr, "walkthrough: walkthrough_states.tsv beside the program does not "
                             "list the states it arranges, in their order\n");
        std::exit(1);
    }
    return all;
}

const std::vector<State>& states()
{
    static const std::vector<State> all = withWhatEachShows({
        {.name = "not-installed",
         .outcome = "the window asks you to install and open PowerPoint once; no panel opens",
         .powerPoint = false,
         .answer = Answer::none},
        {.name = "never-opened",
         .outcome = "the window asks you to open PowerPoint once so that it prepares its "
                    "folders; no panel opens",
         .container = false,
         .answer = Answer::none},
        {.name = "running",
         .outcome = "the window asks you to save your presentation and quit PowerPoint; no "
                    "panel opens",
         .running = true,
         .answer = Answer::none},
        {.name = "panel",
         .outcome = "the panel opens in PowerPoint's container; Escape (or Cancel) closes it "
                    "and the window says that setup was cancelled",
         .answer = Answer::cancel},
        {.name = "refusal",
         .outcome = "Return in the panel confirms the container, which is refused: the panel "
                    "says why and stays open; Escape then cancels",
         .appKitOutcome = "Return in the panel confirms the container, which is refused: an "
                          "alert over the panel says why; the first Escape closes the alert and "
                          "the panel stays open, Escape again cancels",
         .answer = Answer::refuseThenCancel},
        {.name = "success",
         .outcome = "the window says \"Zarpel is ready.\" and offers Open PowerPoint"},
        {.name = "success-kept",
         .outcome = "the window says \"Zarpel is ready.\" and that your existing connections "
                    "were preserved",
         .arrange =
             [](const fs::path& wef) { write(wef / "Zarpel (old).xml", shipped("zarpel.xml")); }},
        {.name = "foreign-file",
         .outcome = "the window says that a file named zarpel.xml is in the way; nothing is "
                    "changed",
         .arrange =
             [](const fs::path& wef) {
                 write(wef / "zarpel.xml", "<OfficeApp><Id>11111111-2222-4333-8444-555555555555"
                                           "</Id></OfficeApp>");
             }},
        {.name = "two-copies",
         .outcome = "the window says that the add-in is installed twice; nothing is changed",
         .arrange =
             [](const fs::path& wef) {
                 write(wef / "first.xml", shipped("zarpel.xml"));
                 write(wef / "second.xml", shipped("zarpel.xml"));
             }},
        {.name = "redirected",
         .outcome = "the window refuses the redirected add-in folder; nothing is changed",
         .arrange =
             [](const fs::path& wef) {
                 fs::create_directories(wef.parent_path().parent_path() / "elsewhere");
                 fs::create_symlink(wef.parent_path().parent_path() / "elsewhere", wef);
             }},
    });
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

fs::path standInProgram(const fs::path& home)
{
    return home / "Applications/Microsoft PowerPoint";
}

void arrange(const State& state, const fs::path& home)
{
    fs::create_directories(home);
    if (state.powerPoint) {
        const fs::path program = standInProgram(home);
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

// The folder panel's steps in the Mac program on GNUstep, whose panel is a column browser that
// matches typed names with their capitals ("Da", not "da") and has no path field. It shows no
// message, and its confirm button says "OK" whatever it is asked to say; a refusal is an alert
// of its own, which the first Escape closes.
void appKitPanelSteps(Answer answer)
{
    if (answer == Answer::documents) {
        std::printf("In the panel, which opens in PowerPoint's container, click Data, then "
                    "Documents in the column beside it, and click \"OK\" (GNUstep's panel "
                    "names its confirm button so). From the keyboard, names are typed with their "
                    "capitals: \"Da\" selects Data, \"Do\" Documents.\n");
    } else if (answer == Answer::cancel || answer == Answer::refuseThenCancel) {
        std::printf("GNUstep's panel shows no message. "); // the paragraph goes on below
    }
    if (answer == Answer::cancel || answer == Answer::refuseThenCancel) {
        std::printf("To install after all: in the panel click Data, then Documents in the column "
                    "beside it, and click \"OK\" (typed names need their capitals: \"Da\", "
                    "\"Do\").\n");
    }
}

// What to try in the state, for a person at the keyboard (or the mouse); `appKit` for the Mac
// program on GNUstep, whose panel differs from the Qt one.
void instructions(const State& state, const fs::path& home, bool appKit = false)
{
    std::printf("%s. Press Return in the window (or click \"Set up Zarpel\"): %s.\n",
                state.shows.c_str(),
                appKit && state.appKitOutcome != nullptr ? state.appKitOutcome : state.outcome);
    if (appKit) {
        appKitPanelSteps(state.answer);
    }
    switch (appKit ? Answer::none : state.answer) {
    case Answer::none:
        break;
    case Answer::cancel:
    case Answer::refuseThenCancel:
        std::printf("To install after all: in the panel type \"da\" and Return to open Data, "
                    "\"do\" and Return to open Documents, then Return to confirm.\n");
        break;
    case Answer::documents:
        std::printf("In the panel, which opens in PowerPoint's container, type \"da\" and Return "
                    "to open Data, \"do\" and Return to open Documents, then Return to confirm; "
                    "or type \"/\" or \"~\" and the folder's path; or double-click Data, then "
                    "Documents, and click \"Allow PowerPoint setup\".\n");
        break;
    }
    if (!state.powerPoint) {
        std::printf("There is no PowerPoint here; this state ends there.\n");
    } else if (!state.container) {
        // In the throw-away home: started from the user's own shell it would prepare its folders
        // in the user's home.
        // On a line of its own, which is not folded, so that it can be copied whole.
        std::printf("To go on: in another terminal start the stand-in PowerPoint once in this "
                    "home, which prepares its folders, close it, and press Return in the window "
                    "again:\n  HOME='%s' '%s'\n",
                    home.c_str(), standInProgram(home).c_str());
    } else if (state.running) {
        std::printf("To go on: close the stand-in PowerPoint's window, press Return in the window "
                    "again, and answer the panel as in \"success\".\n");
    } else if (state.answer == Answer::documents) {
        std::printf("After success, Space on \"Open PowerPoint\" starts the stand-in, and brings "
                    "it to the front when it runs already; Return does nothing any more.\n");
    }
    std::printf("Close the window to end; everything made here is removed then.\n");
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
    const std::string program = standInProgram(home).string();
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

// The pictures of one state, numbered in the order they were taken, each with its caption.
class Album {
public:
    Album(const State& state, fs::path folder)
        : state_(state)
        , folder_(std::move(folder))
    {
    }

    // The window as a person sees it: its title bar (which the window system would draw) above
    // its content.
    bool take(QWidget* window, const std::string& caption)
    {
        const QPixmap content = window->grab();
        const int titleHeight = window->fontMetrics().height() + 12;
        QImage picture(content.width(), content.height() + titleHeight, QImage::Format_RGB32);
        picture.fill(window->palette().color(QPalette::Mid));
        QPainter painter(&picture);
        painter.setPen(window->palette().color(QPalette::WindowText));
        painter.setFont(window->font());
        painter.drawText(QRect(0, 0, content.width(), titleHeight), Qt::AlignCenter,
                         window->windowTitle());
        painter.drawPixmap(0, titleHeight, content);
        painter.end();
        const std::string file =
            std::string(state_.name) + "-" + std::to_string(shots_.size() + 1) + ".png";
        shots_.push_back(file + "\t" + caption);
        return picture.save(QString::fromStdString((folder_ / file).string()));
    }

    void print() const
    {
        for (const std::string& shot : shots_) {
            std::printf("%s\n", shot.c_str());
        }
    }

private:
    const State& state_;
    fs::path folder_;
    std::vector<std::string> shots_;
};

// Keys for the panel's window, which hands them to its focused control as the window system
// would; text is typed once the folder shown has been read.
void press(platform::FolderPanelDialog* panel, Qt::Key key)
{
    QTest::keyClick(panel->windowHandle(), key);
}

bool type(platform::FolderPanelDialog* panel, const char* text)
{
    const auto* folders = panel->findChild<QTreeView*>("folders");
    if (!QTest::qWaitFor([&] { return folders->model()->rowCount(folders->rootIndex()) > 0; })) {
        return false;
    }
    for (const char* c = text; *c != '\0'; ++c) {
        QTest::keyClick(panel->windowHandle(), *c);
    }
    return true;
}

// Answers the panel from the keyboard, as a person would, taking its pictures on the way.
void answer(const State& state, platform::FolderPanelDialog* panel, Album& album, bool& saved)
{
    saved = album.take(panel, "Return pressed: the folder panel opens in PowerPoint's container") &&
            saved;
    if (state.answer == Answer::refuseThenCancel) {
        press(panel, Qt::Key_Return);
        saved =
            album.take(panel, "Return in the container: refused, the panel stays open") && saved;
    }
    if (state.answer != Answer::documents) {
        press(panel, Qt::Key_Escape);
        return;
    }
    saved = type(panel, "da") && saved;
    press(panel, Qt::Key_Return);
    saved = type(panel, "do") && saved;
    press(panel, Qt::Key_Return);
    saved = album.take(panel, "\"da\", Return, \"do\", Return: the panel shows Documents") && saved;
    press(panel, Qt::Key_Return);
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
    const platform::SystemServices system = platform::makeSystemServices();
    SetupApp window(system.services());
    window.applicationDidFinishLaunching();
    if (!QTest::qWaitForWindowExposed(&window)) {
        return 1;
    }
    platform::Workspace& workspace = system.services().workspace;
    if (state.running && !QTest::qWaitFor([&] {
            return !workspace.runningProcesses("com.microsoft.Powerpoint").empty();
        })) {
        std::fprintf(stderr, "walkthrough: the stand-in PowerPoint did not start\n");
        return 1;
    }
    Album album(state, out);
    bool saved = album.take(&window, "At launch");
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (platform::FolderPanelDialog* panel = openPanel()) {
            driver.stop();
            answer(state, panel, album, saved);
        }
    });
    driver.start(20);
    bool done = false;
    QTimer::singleShot(0, &window, [&] {
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done; }, 30000);
    QApplication::processEvents();
    saved = album.take(&window, state.answer == Answer::none
                                    ? "Return pressed: the window's answer"
                                    : "The panel answered: the window's answer") &&
            saved;
    if (standIn > 0) {
        ::kill(standIn, SIGTERM);
        ::waitpid(standIn, nullptr, 0);
    }
    if (!finished || !saved) {
        std::fprintf(stderr, "walkthrough: the pictures of \"%s\" could not all be taken\n",
                     state.name);
        return 1;
    }
    album.print();
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: walkthrough instructions STATE HOME | arrange STATE HOME "
                         "| pictures STATE HOME FOLDER\nThe states:");
    for (const State& state : states()) {
        std::fprintf(stderr, " %s", state.name);
    }
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    using namespace zarpel;
    const std::string mode = argc > 1 ? argv[1] : "";
    const State* state = argc > 2 ? find(argv[2]) : nullptr;
    if (state == nullptr) {
        return usage();
    }
    if (mode == "arrange" && argc == 4) {
        arrange(*state, argv[3]);
        return 0;
    }
    if (mode == "instructions" && argc == 4) {
        instructions(*state, argv[3]);
        return 0;
    }
    if (mode == "instructions-appkit" && argc == 4) {
        instructions(*state, argv[3], true);
        return 0;
    }
    if (mode == "pictures" && argc == 5) {
        return pictures(*state, argv[3], argv[4], 1, argv);
    }
    return usage();
}
