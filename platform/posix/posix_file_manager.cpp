#include "platform/posix/posix_file_manager.h"

#include "platform/file_error.h"
#include "platform/posix/home_folder.h"
#include "platform/posix/posix_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/openat2.h>
#endif

namespace platform {
using posix::Descriptor;
using posix::fail;

PosixFileManager::PosixFileManager(PosixOptions options)
    : options_(std::make_shared<const PosixOptions>(std::move(options)))
{
}

Location PosixFileManager::homeDirectoryForCurrentUser()
{
    std::string buffer(16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    const char* accountHome = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        accountHome = found->pw_dir;
    }
    return Location::directory(homeFolder(std::getenv("HOME"), accountHome));
}

bool PosixFileManager::fileExists(const Location& location)
{
    struct stat status {};
    return ::stat(location.path().c_str(), &status) == 0;
}

Bytes PosixFileManager::contentsOfFile(const Location& file)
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
        const ssize_t got = ::read(fd.get(), into, room);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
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

FileAttributes PosixFileManager::attributesOfItem(const Location& item)
{
    struct stat status {};
    if (::lstat(item.path().c_str(), &status) != 0) {
        fail(FileError::Operation::read, item, errno);
    }
    if (S_ISLNK(status.st_mode)) {
        return {FileType::symbolicLink};
    }
    if (S_ISDIR(status.st_mode)) {
        return {FileType::directory};
    }
    if (S_ISREG(status.st_mode)) {
        return {FileType::regular};
    }
    return {FileType::other};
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
    long fd;
    do {
        fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof(how));
    } while (fd < 0 && errno == EINTR);
    return static_cast<int>(fd);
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
    if (!options_->openComponentByComponent) {
        Descriptor fd(openWithoutAnyLink(folder.path()));
        if (fd.valid()) {
            return std::make_unique<PosixFolder>(std::move(fd), folder, options_);
        }
        if (errno != ENOSYS) {
            fail(FileError::Operation::list, folder, errno);
        }
    }
    Descriptor root(posix::openRetrying("/", folderFlags));
    if (!root.valid()) {
        fail(FileError::Operation::list, Location::directory("/"), errno);
    }
    std::unique_ptr<Folder> opened =
        std::make_unique<PosixFolder>(std::move(root), Location::directory("/"), options_);
    std::string_view rest = folder.path();
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        if (slash != 0) {
            opened = opened->openFolder(rest.substr(0, slash));
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return opened;
}

FileManager& defaultFileManager()
{
    static PosixFileManager shared;
    return shared;
}

} // namespace platform
