#include "platform/linux/linux_workspace.h"

#include "platform/linux/gio_library.h"
#include "platform/linux/x11_windows.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zarpel::platform {
namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { gio()->objectUnref(object); }
};
using DesktopEntry = std::unique_ptr<GDesktopAppInfo, ObjectUnref>;

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedText = std::unique_ptr<gchar, GFree>;

// A desktop entry as the application it describes. GObject's interface casts (G_APP_INFO) answer
// the same pointer; written plainly, they need no call into GObject's type system.
GAppInfo* asApplication(GDesktopAppInfo* entry)
{
    return reinterpret_cast<GAppInfo*>(entry);
}

DesktopEntry desktopEntry(std::string_view bundleIdentifier)
{
    if (gio() == nullptr) {
        return nullptr;
    }
    const std::string id = std::string(bundleIdentifier) + ".desktop";
    return DesktopEntry(gio()->desktopAppInfoNew(id.c_str()));
}

std::string canonical(const char* path)
{
    char resolved[PATH_MAX];
    return ::realpath(path, resolved) == nullptr ? std::string() : std::string(resolved);
}

// The first word of Exec, unquoted. (GIO's own "executable" keeps the quotes of a quoted path.)
std::string firstWordOfExec(GDesktopAppInfo* entry)
{
    const char* commandLine = gio()->appInfoGetCommandline(asApplication(entry));
    gchar** words = nullptr;
    if (commandLine == nullptr || !g_shell_parse_argv(commandLine, nullptr, &words, nullptr)) {
        return {};
    }
    std::string first = words[0] != nullptr ? words[0] : "";
    g_strfreev(words);
    return first;
}

// The entry's program as a canonical path: TryExec, or else the first word of Exec; a bare
// name is looked up through PATH. Empty when it cannot be found.
std::string programOf(GDesktopAppInfo* entry)
{
    OwnedText tryExec(gio()->desktopAppInfoGetString(entry, "TryExec"));
    const std::string word = tryExec ? std::string(tryExec.get()) : firstWordOfExec(entry);
    const char* program = word.c_str();
    if (word.empty()) {
        return {};
    }
    if (std::string_view(program).find('/') != std::string_view::npos) {
        return canonical(program);
    }
    OwnedText found(g_find_program_in_path(program));
    return found ? canonical(found.get()) : std::string();
}

bool ownedByCurrentUser(const std::string& processFolder)
{
    struct stat status {};
    return ::stat(processFolder.c_str(), &status) == 0 && status.st_uid == ::getuid();
}

std::string executableOf(const std::string& processFolder)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlink((processFolder + "/exe").c_str(), target, sizeof(target) - 1);
    return length <= 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

std::vector<int> processesRunning(const std::string& program)
{
    std::vector<int> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        const std::string folder = std::string("/proc/") + entry->d_name;
        if (ownedByCurrentUser(folder) && executableOf(folder) == program) {
            found.push_back(static_cast<int>(pid));
        }
    }
    ::closedir(proc);
    return found;
}

} // namespace

std::optional<Location> LinuxWorkspace::applicationLocation(std::string_view bundleIdentifier)
{
    const DesktopEntry entry = desktopEntry(bundleIdentifier);
    if (!entry) {
        return std::nullopt;
    }
    const char* file = gio()->desktopAppInfoGetFilename(entry.get());
    if (file == nullptr) {
        return std::nullopt;
    }
    return Location(file);
}

std::vector<int> LinuxWorkspace::runningProcesses(std::string_view bundleIdentifier)
{
    const DesktopEntry entry = desktopEntry(bundleIdentifier);
    if (!entry) {
        return {};
    }
    const std::string program = programOf(entry.get());
    return program.empty() ? std::vector<int>() : processesRunning(program);
}

void LinuxWorkspace::launchApplication(const Location& application)
{
    if (gio() == nullptr) {
        return;
    }
    const DesktopEntry entry(gio()->desktopAppInfoNewFromFilename(application.path().c_str()));
    if (!entry) {
        return;
    }
    // One instance is enough, brought to the front: a second PowerPoint would only compete with
    // the first.
    if (const std::string program = programOf(entry.get()); !program.empty()) {
        if (const std::vector<int> running = processesRunning(program); !running.empty()) {
            bringToFront(running);
            return;
        }
    }
    // GIO spawns the program detached and reaps it itself; nothing waits for it here.
    gio()->appInfoLaunch(asApplication(entry.get()), nullptr, nullptr, nullptr);
}

bool LinuxWorkspace::openWebPage(std::string_view url)
{
    return gio() != nullptr &&
           gio()->appInfoLaunchDefaultForUri(std::string(url).c_str(), nullptr, nullptr) != FALSE;
}

} // namespace zarpel::platform
