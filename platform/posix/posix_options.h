#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zarpel::platform {

struct PosixOptions {
    // How a new file gets its name. Where the file system cannot do what the chosen way needs,
    // a folder falls back once, for all its later files: from an unnamed file to a hidden name,
    // and from a hidden name to exclusive creation under the final name.
    enum class Publication {
        // Written as an unnamed file in the folder (O_TMPFILE), then linked under its name
        // through processFiles: a crash at any moment leaves nothing. Where the file system has
        // no unnamed files, or processFiles is missing, hiddenTemporary is used instead.
        unnamedFile,
        // Written under a hidden temporary name (".zarpel-<16 hex digits>.partial", never
        // "*.xml"), then renamed without replacing anything, or linked and unlinked. A crash can
        // leave that temporary, which a later install removes, never an incomplete file under
        // the final name. Where the file system can neither rename that way nor link, the file
        // is created exclusively under its final name and written there, as plain file systems
        // allow: a crash may then leave it incomplete.
        hiddenTemporary,
    };
#ifdef __linux__
    static constexpr Publication systemPublication = Publication::unnamedFile;
#else
    static constexpr Publication systemPublication = Publication::hiddenTemporary;
#endif
    Publication publication = systemPublication;
    // Opens a folder by path one component at a time from the root, as where the system cannot
    // refuse links in every component of a path in one call (openat2 with RESOLVE_NO_SYMLINKS
    // on Linux, O_NOFOLLOW_ANY on macOS); also used when that call is missing or refused at run
    // time (a sandbox's filter).
    bool openComponentByComponent = false;
    // The folder that names this process's open files by number (Linux's /proc/self/fd),
    // through which an unnamed file is linked under its name.
    std::string processFiles = "/proc/self/fd";
    // How long Folder::lockExclusively waits for another holder of the lock.
    std::chrono::milliseconds lockWait{5000};
    // Which folder is the user's home, from the HOME variable and the user database's home of the
    // account (either may be null). By default HOME when it is an absolute path, else the
    // account's, else "/"; a system with rules of its own (the App Sandbox) sets its own.
    std::function<std::string(const char* environmentHome, const char* accountHome)> homeRule;
    // Called just before each system call that changes the disk. Tests end the process there,
    // to stand for a crash or a power loss at that moment, or hold it there.
    std::function<void()> beforeChange;
};

} // namespace zarpel::platform
