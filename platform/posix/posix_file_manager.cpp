#include "platform/posix/posix_file_manager.h"

#include "platform/file_error.h"
#include "platform/posix/posix_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
using posix::Descriptor;
using posix::fail;

PosixFileManager::PosixFileManager(PosixOptions options)
    : options_(std::make_shared<const PosixOptions>(std::move(options)))
{
}

Location PosixFileManager::homeDirectoryForCurrentUser()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return Location::directory(home);
    }
    std::string buffer(16384, '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return Location::directory(found->pw_dir);
    }
    return Location::directory("/");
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
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        fail(FileError::Operation::read, file, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        fail(FileError::Operation::read, file, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        fail(FileError::Operation::read, file, EINVAL);
    }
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

std::unique_ptr<Folder> PosixFileManager::openRootFolder()
{
    const Location root("/", true);
    Descriptor fd(posix::openRetrying("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        fail(FileError::Operation::list, root, errno);
    }
    return std::make_unique<PosixFolder>(std::move(fd), root, options_);
}

FileManager& defaultFileManager()
{
    static PosixFileManager shared;
    return shared;
}

} // namespace platform
