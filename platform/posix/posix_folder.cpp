#include "platform/posix/posix_folder.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace platform {
namespace {

using posix::Descriptor;
using posix::fail;

constexpr int openFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string temporaryName()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string name = ".zarpel-";
    for (int i = 0; i < 16; ++i) {
        name += digits[random() % 16];
    }
    return name + ".partial";
}

// Reads up to `room` bytes, again when a signal interrupts; answers how many (0 at the end).
std::size_t readSome(int fd, std::byte* into, std::size_t room, const Location& file)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, room);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            fail(FileError::Operation::read, file, errno);
        }
    }
}

} // namespace

PosixFolder::PosixFolder(Descriptor fd, Location location,
                         std::shared_ptr<const PosixOptions> options)
    : fd_(std::move(fd))
    , location_(std::move(location))
    , options_(std::move(options))
{
}

void PosixFolder::beforeChange() const
{
    if (options_->beforeChange) {
        options_->beforeChange();
    }
}

bool PosixFolder::isSymbolicLink(const std::string& name) const
{
    struct stat status {};
    return ::fstatat(fd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
}

void PosixFolder::listEntries(const std::function<void(std::string_view name)>& visit)
{
    // The stream takes a descriptor of its own, so that this folder's stays open.
    const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    DIR* opened = copy < 0 ? nullptr : ::fdopendir(copy);
    if (opened == nullptr) {
        const int error = errno;
        if (copy >= 0) {
            ::close(copy);
        }
        fail(FileError::Operation::list, location_, error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(opened, ::closedir);
    ::rewinddir(stream.get());
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(stream.get());
        if (found == nullptr) {
            break;
        }
        const std::string_view name = found->d_name;
        if (name != "." && name != "..") {
            visit(name);
        }
    }
    if (errno != 0) {
        fail(FileError::Operation::list, location_, errno);
    }
}

bool PosixFolder::entryExists(std::string_view name)
{
    struct stat status {};
    return ::fstatat(fd_.get(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

std::unique_ptr<Folder> PosixFolder::openFolder(std::string_view name)
{
    const std::string entryName(name);
    Descriptor folder(posix::openAtRetrying(fd_.get(), entryName.c_str(), openFolderFlags));
    if (!folder.valid()) {
        int error = errno;
        // O_NOFOLLOW with O_DIRECTORY reports a link as ENOTDIR on Linux, ELOOP elsewhere.
        if ((error == ENOTDIR || error == ELOOP || error == EMLINK) && isSymbolicLink(entryName)) {
            error = ELOOP;
        }
        fail(FileError::Operation::list, location_.appending(name, true), error);
    }
    return std::make_unique<PosixFolder>(std::move(folder), location_.appending(name, true),
                                         options_);
}

std::unique_ptr<Folder> PosixFolder::createFolder(std::string_view name)
{
    const std::string entryName(name);
    const Location created = location_.appending(name, true);
    beforeChange();
    if (::mkdirat(fd_.get(), entryName.c_str(), 0777) == 0) {
        beforeChange();
        if (const int error = posix::flushToDisk(fd_.get()); error != 0) {
            fail(FileError::Operation::createFolder, created, error);
        }
    } else if (errno != EEXIST) {
        fail(FileError::Operation::createFolder, created, errno);
    }
    try {
        return openFolder(name);
    } catch (const FileError& error) {
        fail(FileError::Operation::createFolder, created, error.code().value());
    }
}

FileIdentity PosixFolder::readFile(std::string_view name, ByteSink& sink, std::size_t limit)
{
    const Location file = entry(name);
    // O_NONBLOCK: opening a FIFO must not wait for a writer. Only ordinary files are read.
    Descriptor fd(posix::openAtRetrying(fd_.get(), std::string(name).c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        fail(FileError::Operation::read, file, errno == EMLINK ? ELOOP : errno);
    }
    const struct stat status = posix::ordinaryFileStatus(fd.get(), file);
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > limit) {
        fail(FileError::Operation::read, file, EFBIG);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    std::size_t total = 0;
    for (bool last = false; !last;) {
        const std::span<std::byte> buffer = sink.buffer();
        // One byte more than the limit allows shows a file that grew past it.
        const std::size_t room = limit - total < buffer.size() ? limit - total + 1 : buffer.size();
        const std::size_t got = readSome(fd.get(), buffer.data(), room, file);
        total += got;
        if (total > limit) {
            fail(FileError::Operation::read, file, EFBIG);
        }
        last = got == 0;
        std::byte next{};
        bool grew = false;
        if (!last && total == size) {
            // All that the size promised is read: one more byte tells whether that is the end,
            // so that the end comes with the last bytes rather than in a call of its own.
            grew = readSome(fd.get(), &next, 1, file) == 1;
            last = !grew;
        }
        if (!sink.received(got, last)) {
            break;
        }
        if (grew) {
            if (++total > limit) {
                fail(FileError::Operation::read, file, EFBIG);
            }
            sink.buffer().front() = next;
            if (!sink.received(1, false)) {
                break;
            }
        }
    }
    return posix::identityOf(status);
}

FileIdentity PosixFolder::publishFile(std::string_view name, const Bytes& bytes)
{
    const std::string entryName(name);
    FileIdentity identity;
    if (options_->publication == PosixOptions::Publication::unnamedFile &&
        publishUnnamed(entryName, bytes, identity)) {
        return identity;
    }
    return publishThroughTemporary(entryName, bytes);
}

// Writes and flushes a new file's content and reads its identity; answers 0 or the errno.
int PosixFolder::writeAndFlush(int file, const Bytes& bytes, FileIdentity& identity) const
{
    beforeChange();
    if (const int error = posix::writeAll(file, bytes); error != 0) {
        return error;
    }
    beforeChange();
    if (const int error = posix::flushToDisk(file); error != 0) {
        return error;
    }
    struct stat status {};
    if (::fstat(file, &status) != 0) {
        return errno;
    }
    identity = posix::identityOf(status);
    return 0;
}

// Answers false, having changed nothing, when the file system has no unnamed files.
bool PosixFolder::publishUnnamed(const std::string& name, const Bytes& bytes,
                                 FileIdentity& identity)
{
#ifdef O_TMPFILE
    beforeChange();
    Descriptor file(posix::openAtRetrying(fd_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return false;
        }
        fail(FileError::Operation::write, entry(name), errno);
    }
    int error = writeAndFlush(file.get(), bytes, identity);
    if (error == 0) {
        // Named through /proc: AT_EMPTY_PATH would need a privilege.
        const std::string path = "/proc/self/fd/" + std::to_string(file.get());
        beforeChange();
        if (::linkat(AT_FDCWD, path.c_str(), fd_.get(), name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        // Never named, so closing it is all that removing it takes.
        fail(FileError::Operation::write, entry(name), error);
    }
    published_.push_back(std::move(file));
    flushPublished(name, identity);
    return true;
#else
    (void)name;
    (void)bytes;
    (void)identity;
    return false;
#endif
}

FileIdentity PosixFolder::publishThroughTemporary(const std::string& name, const Bytes& bytes)
{
    std::string temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = temporaryName();
        beforeChange();
        file = Descriptor(posix::openAtRetrying(
            fd_.get(), temporary.c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
        if (!file.valid() && errno != EEXIST) {
            fail(FileError::Operation::write, entry(name), errno);
        }
    }
    if (!file.valid()) {
        fail(FileError::Operation::write, entry(name), EEXIST);
    }
    FileIdentity identity;
    int error = writeAndFlush(file.get(), bytes, identity);
    if (error == 0) {
        beforeChange();
        error = renameWithoutReplacing(temporary, name);
    }
    if (error != 0) {
        ::unlinkat(fd_.get(), temporary.c_str(), 0);
        fail(FileError::Operation::write, entry(name), error);
    }
    published_.push_back(std::move(file));
    flushPublished(name, identity);
    return identity;
}

// Gives `from` the name `to` unless an item has that name (EEXIST). Where the file system
// cannot rename that way, a hard link is made instead and `from` is removed.
int PosixFolder::renameWithoutReplacing(const std::string& from, const std::string& to)
{
    int result = -1;
    errno = EINVAL;
#if defined(__APPLE__)
    result = ::renameatx_np(fd_.get(), from.c_str(), fd_.get(), to.c_str(), RENAME_EXCL);
#elif defined(RENAME_NOREPLACE)
    result = ::renameat2(fd_.get(), from.c_str(), fd_.get(), to.c_str(), RENAME_NOREPLACE);
#endif
    if (result == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        return errno;
    }
    if (::linkat(fd_.get(), from.c_str(), fd_.get(), to.c_str(), 0) != 0) {
        return errno;
    }
    ::unlinkat(fd_.get(), from.c_str(), 0);
    return 0;
}

// The new name is on stable storage only once the folder is flushed; when that fails, the file
// is removed again, so that the caller's error leaves nothing behind.
void PosixFolder::flushPublished(const std::string& name, const FileIdentity& identity)
{
    beforeChange();
    if (const int error = posix::flushToDisk(fd_.get()); error != 0) {
        try {
            removeFile(name, identity);
        } catch (const FileError&) {
        }
        fail(FileError::Operation::write, entry(name), error);
    }
}

void PosixFolder::removeFile(std::string_view name, const FileIdentity& identity)
{
    const std::string entryName(name);
    struct stat status {};
    if (::fstatat(fd_.get(), entryName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(FileError::Operation::remove, entry(name), errno);
    }
    if (S_ISDIR(status.st_mode) || posix::identityOf(status) != identity) {
        fail(FileError::Operation::remove, entry(name), ESTALE);
    }
    beforeChange();
    if (::unlinkat(fd_.get(), entryName.c_str(), 0) != 0) {
        fail(FileError::Operation::remove, entry(name), errno);
    }
    // The removal stands even if flushing it fails; there is nothing to undo.
    beforeChange();
    posix::flushToDisk(fd_.get());
}

} // namespace platform
