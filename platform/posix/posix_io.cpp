#include "platform/posix/posix_io.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zarpel::platform::posix {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Descriptor::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Descriptor::reset()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileError::Reason reasonOf(int error)
{
    using Reason = FileError::Reason;
    switch (error) {
    case ENOENT:
        return Reason::missing;
    case ENOTDIR:
        return Reason::notFolder;
    case EISDIR:
        return Reason::isFolder;
    case EINVAL:
    case ENXIO:
    case ENODEV:
        return Reason::notOrdinaryFile;
    case ELOOP:
        return Reason::symbolicLink;
    case EACCES:
    case EPERM:
        return Reason::noPermission;
    case EFBIG:
        return Reason::tooLarge;
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return Reason::tooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
        return Reason::noSpace;
    case EROFS:
        return Reason::readOnlyVolume;
    case EIO:
        return Reason::diskError;
    case EEXIST:
        return Reason::nameTaken;
    case ESTALE:
        return Reason::replaced;
    default:
        return Reason::other;
    }
}

void fail(FileError::Operation operation, const Location& item, int error)
{
    throw FileError(operation, item, reasonOf(error), {error, std::system_category()});
}

int openRetrying(const char* path, int flags, mode_t mode)
{
    return uninterrupted([&] { return ::open(path, flags, mode); });
}

int openAtRetrying(int folder, const char* name, int flags, mode_t mode)
{
    return uninterrupted([&] { return ::openat(folder, name, flags, mode); });
}

int entryStatus(int folder, const std::string& name, struct stat& status)
{
    const int result = uninterrupted(
        [&] { return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW); });
    return result == 0 ? 0 : errno;
}

int openFolderEntry(int parent, const std::string& name, bool searchOnly)
{
    constexpr int readFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#if defined(O_PATH)
    constexpr int searchFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#elif defined(O_SEARCH)
    constexpr int searchFlags = O_SEARCH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#elif defined(O_EXEC)
    constexpr int searchFlags = O_EXEC | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
    constexpr int searchFlags = readFlags;
#endif
    const int fd = openAtRetrying(parent, name.c_str(), searchOnly ? searchFlags : readFlags);
    if (fd >= 0) {
        return fd;
    }
    const int error = errno;
    struct stat status {};
    // O_NOFOLLOW with O_DIRECTORY reports a link as ENOTDIR on Linux, ELOOP elsewhere.
    const bool link = (error == ENOTDIR || error == ELOOP || error == EMLINK) &&
                      entryStatus(parent, name, status) == 0 && S_ISLNK(status.st_mode);
    errno = link ? ELOOP : error;
    return -1;
}

// A short write is followed by another write, which reports why the first one stopped.
int writeAll(int fd, const Bytes& bytes)
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = uninterrupted([&] { return ::write(fd, data, left); });
        if (written < 0) {
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return 0;
}

namespace {

// Whether a descriptor that fsync refused with EBADF is a folder opened to be searched only, which
// no system lets be flushed: Linux's O_PATH, the Mac's O_SEARCH. Told by what the descriptor is
// (still open, and a folder) rather than by its flags, which macOS need not report: every other
// descriptor of the program is open for reading or writing, which fsync takes.
bool searchOnlyFolder(int fd)
{
    struct stat status {};
    return uninterrupted([&] { return ::fstat(fd, &status); }) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

int flushToDisk(int fd)
{
#ifdef F_FULLFSYNC
    // fsync on macOS leaves the data in the drive's cache; F_FULLFSYNC does not.
    if (uninterrupted([&] { return ::fcntl(fd, F_FULLFSYNC); }) == 0) {
        return 0;
    }
#endif
    if (uninterrupted([&] { return ::fsync(fd); }) == 0) {
        return 0;
    }
    const int error = errno;
    return error == EINVAL || (error == EBADF && searchOnlyFolder(fd)) ? 0 : error;
}

FileIdentity identityOf(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

struct stat ordinaryFileStatus(int fd, const Location& file)
{
    struct stat status {};
    if (uninterrupted([&] { return ::fstat(fd, &status); }) != 0) {
        fail(FileError::Operation::read, file, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        fail(FileError::Operation::read, file, EISDIR);
    }
    if (!S_ISREG(status.st_mode)) {
        fail(FileError::Operation::read, file, EINVAL);
    }
    return status;
}

} // namespace zarpel::platform::posix
