#include "platform/posix/posix_file_manager.h"

#include "platform/file_error.h"
#include "platform/posix/posix_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <linux/openat2.h>
#endif

namespace zarpel::platform {
using posix::Descriptor;
using posix::fail;

PosixFileManager::PosixFileManager(PosixOptions options)
    : options_(std::make_shared<const PosixOptions>(std::move(options)))
{
}

Location PosixFileManager::homeFolder()
{
    std::string buffer(16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    const char* accountHome = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        accountHome = found->pw_dir;
    }
    const char* environmentHome = std::getenv("HOME");
    if (options_->homeRule) {
        return Location::directory(options_->homeRule(environmentHome, accountHome));
    }
    if (environmentHome != nullptr && environmentHome[0] == '/') {
        return Location::directory(environmentHome);
    }
    return Location::directory(accountHome != nullptr && accountHome[0] == '/' ? accountHome : "/");
}

Existence PosixFileManager::existence(const Location& location)
{
    struct stat status {};
    if (posix::uninterrupted([&] { return ::stat(location.path().c_str(), &status); }) == 0) {
        return Existence::exists;
    }
    return errno == ENOENT || errno == ENOTDIR ? Existence::missing : Existence::unknown;
}

Bytes PosixFileManager::readWholeFile(const Location& file)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. Only ordinary files are read.
    Descriptor fd(
        posix::openRetrying(file.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        fail(FileError::Operation::read, file, errno);
    }
    const struct stat status = posix::ordinaryFileStatus(fd.get(), file);
    // Read what the size promises straight into the buffer; a file that grew meanwhile is read
    // on through a small spare buffer, so the common case neither grows nor copies.
    Bytes bytes(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    std::byte spare[4096];
    for (;;) {
        const bool inBuffer = filled < bytes.size();
        std::byte* into = inBuffer ? bytes.data() + filled : spare;
        const std::size_t room = inBuffer ? bytes.size() - filled : sizeof(spare);
        const ssize_t got = posix::uninterrupted([&] { return ::read(fd.get(), into, room); });
        if (got < 0) {
            fail(FileError::Operation::read, file, errno);
        }
        if (got == 0) {
            break;
        }
        if (!inBuffer) {
            bytes.insert(bytes.end(), spare, spare + got);
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

FileType PosixFileManager::itemType(const Location& item)
{
    struct stat status {};
    if (posix::uninterrupted([&] { return ::lstat(item.path().c_str(), &status); }) != 0) {
        fail(FileError::Operation::read, item, errno);
    }
    if (S_ISLNK(status.st_mode)) {
        return FileType::symbolicLink;
    }
    if (S_ISDIR(status.st_mode)) {
        return FileType::directory;
    }
    if (S_ISREG(status.st_mode)) {
        return FileType::regular;
    }
    return FileType::other;
}

namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the folder with one call that follows no link in any component, where the system has
// one: a link anywhere fails with ELOOP. Answers -1 with ENOSYS where there is none.
int openWithoutAnyLink(const std::string& path)
{
#if defined(O_NOFOLLOW_ANY)
    return posix::openRetrying(path.c_str(), folderFlags | O_NOFOLLOW_ANY);
#elif defined(__linux__) && defined(SYS_openat2)
    open_how how{};
    how.flags = folderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(posix::uninterrupted(
        [&] { return ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof(how)); }));
#else
    (void)path;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

std::unique_ptr<Folder> PosixFileManager::openFolder(const Location& location)
{
    const Location folder = Location::directory(location.standardized().path());
    if (!options_->openComponentByComponent && !oneCallRefused_) {
        Descriptor fd(openWithoutAnyLink(folder.path()));
        if (fd.valid()) {
            return std::make_unique<PosixFolder>(std::move(fd), folder, options_);
        }
        const int error = errno;
        if (error == ELOOP) {
            fail(FileError::Operation::list, folder, ELOOP);
        }
        if (error == ENOSYS || error == EPERM || error == EINVAL) {
            if (oneCallRefusedForEveryPath()) {
                // Missing, or refused by a sandbox's filter, or given flags it does not know:
                // the walk serves from now on.
                oneCallRefused_ = true;
            } else if (error == EPERM) {
                // Refused for this path alone (a sandbox, or a declined consent): that is the
                // answer, and the next open tries the one call again.
                fail(FileError::Operation::list, folder, EPERM);
            }
        }
        // Any other failure is told by the walk, which knows the component it met it on.
    }
    return openComponentByComponent(folder);
}

// Whether the one call is refused as such rather than for the path it was given. On macOS the
// call is open(2) with O_NOFOLLOW_ANY, which every macOS the program runs on has (from 11): a
// refusal there is the path's. On Linux a filter that refuses openat2, or a kernel without it,
// refuses it for the root folder too.
bool PosixFileManager::oneCallRefusedForEveryPath()
{
#if defined(O_NOFOLLOW_ANY)
    return false;
#else
    const Descriptor root(openWithoutAnyLink("/"));
    return !root.valid() && (errno == ENOSYS || errno == EPERM || errno == EINVAL);
#endif
}

// Walks from the root with search permission only, as far as the folder itself, which is
// opened to be read, or to be searched only where reading it is not permitted. A component that
// is a link fails as one.
std::unique_ptr<Folder> PosixFileManager::openComponentByComponent(const Location& folder) const
{
    Location reached = Location::directory("/");
    std::vector<std::string> names;
    for (Location at = folder; !at.isRoot(); at = at.parent()) {
        names.emplace_back(at.lastComponent());
    }
    Descriptor fd(posix::openFolderEntry(AT_FDCWD, "/", !names.empty()));
    if (!fd.valid()) {
        fail(FileError::Operation::list, reached, errno);
    }
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        reached = reached.appending(*name, true);
        const bool last = name + 1 == names.rend();
        Descriptor next(posix::openFolderEntry(fd.get(), *name, !last));
        if (!next.valid() && last && errno == EACCES) {
            // A folder that may be searched but not read still serves for what lies inside.
            next = Descriptor(posix::openFolderEntry(fd.get(), *name, true));
        }
        if (!next.valid()) {
            const int error = errno;
            // Refused: by the folder above, when it may not be searched (then not even the
            // entry's status can be had), or else by the folder itself.
            struct stat status {};
            const bool above =
                error == EACCES && posix::entryStatus(fd.get(), *name, status) == EACCES;
            fail(FileError::Operation::list, above ? reached.parent() : reached, error);
        }
        fd = std::move(next);
    }
    return std::make_unique<PosixFolder>(std::move(fd), folder, options_);
}

} // namespace zarpel::platform
