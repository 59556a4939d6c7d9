#include "platform/posix/posix_folder.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace zarpel::platform {
namespace {

using posix::Descriptor;
using posix::fail;
using posix::uninterrupted;

constexpr std::string_view temporaryPrefix = ".zarpel-";
constexpr std::string_view temporarySuffix = ".partial";
constexpr std::size_t temporaryDigits = 16;
// How many temporaries one publication writes when another party removes them before they are
// named.
constexpr int temporaryAttempts = 4;

std::string temporaryName()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::random_device random;
    std::string name(temporaryPrefix);
    for (std::size_t i = 0; i < temporaryDigits; ++i) {
        name += digits[random() % 16];
    }
    return name + std::string(temporarySuffix);
}

// Reads up to `room` bytes; answers how many (0 at the end).
std::size_t readSome(int fd, std::byte* into, std::size_t room, const Location& file)
{
    const ssize_t got = uninterrupted([&] { return ::read(fd, into, room); });
    if (got < 0) {
        fail(FileError::Operation::read, file, errno);
    }
    return static_cast<std::size_t>(got);
}

// The file system or a sandbox cannot do this kind of call at all, as opposed to failing it.
bool refused(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether the open file is, as far as the system can tell, one that this program made and that
// no one else holds: an ordinary file with a single name (a second one may be anywhere on the
// volume, where writing would change that other file too), the running user's own and writable
// by that user (as this program creates its files: root passes every permission, so the bits are
// looked at, not tried), neither append-only nor immutable.
bool ownFile(int fd, const struct stat& status)
{
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != ::geteuid() ||
        (status.st_mode & S_IWUSR) == 0) {
        return false;
    }
#if defined(__APPLE__)
    (void)fd;
    return (status.st_flags & (UF_APPEND | SF_APPEND | UF_IMMUTABLE | SF_IMMUTABLE)) == 0;
#elif defined(FS_IOC_GETFLAGS)
    int flags = 0; // the request takes an int, whatever its name says
    // A file system without these flags has no such files.
    return uninterrupted([&] { return ::ioctl(fd, FS_IOC_GETFLAGS, &flags); }) != 0 ||
           (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
#else
    (void)fd;
    return true;
#endif
}

} // namespace

PosixFolder::PosixFolder(Descriptor fd, Location location,
                         std::shared_ptr<const PosixOptions> options)
    : fd_(std::move(fd))
    , location_(std::move(location))
    , options_(std::move(options))
    , naming_(options_->publication == PosixOptions::Publication::unnamedFile
                  ? Naming::unnamedFile
                  : Naming::hiddenTemporary)
{
}

void PosixFolder::beforeChange() const
{
    if (options_->beforeChange) {
        options_->beforeChange();
    }
}

bool PosixFolder::lockExclusively()
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + options_->lockWait;
    for (;;) {
        if (uninterrupted([&] { return ::flock(fd_.get(), LOCK_EX | LOCK_NB); }) == 0) {
            locked_ = true;
            return true;
        }
        if (errno != EWOULDBLOCK) {
            // No locks on this file system (ENOLCK, ENOTSUP), or a folder opened to be searched
            // only (EBADF): the caller's other guards must serve.
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void PosixFolder::listEntries(const std::function<void(std::string_view name)>& visit)
{
    // The stream takes a descriptor of its own, so that this folder's stays open.
    // fdopendir checks the descriptor with fstat, which a signal can interrupt.
    const int copy = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    DIR* opened = copy < 0 ? nullptr : uninterrupted([&] { return ::fdopendir(copy); });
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
        // An interrupted read of the folder leaves the stream where it was.
        const dirent* found = uninterrupted([&] {
            errno = 0;
            return ::readdir(stream.get());
        });
        if (found == nullptr) {
            break;
        }
        const std::string_view name = found->d_name;
        if (name != "." && name != "..") {
            // Read while its name is visited, an entry that the listing gave as an ordinary file
            // is opened without asking its kind first; see readFile.
            listedFile_ = found->d_type == DT_REG ? name : std::string_view();
            const struct Forget {
                std::string_view& listed;
                ~Forget() { listed = {}; }
            } forget{listedFile_};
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
    return posix::entryStatus(fd_.get(), std::string(name), status) == 0;
}

std::unique_ptr<Folder> PosixFolder::openFolder(std::string_view name)
{
    const Location folder = location_.appending(name, true);
    Descriptor fd(posix::openFolderEntry(fd_.get(), std::string(name), false));
    if (!fd.valid() && errno == EACCES) {
        fd = Descriptor(posix::openFolderEntry(fd_.get(), std::string(name), true));
    }
    if (!fd.valid()) {
        fail(FileError::Operation::list, folder, errno);
    }
    return std::make_unique<PosixFolder>(std::move(fd), folder, options_);
}

std::unique_ptr<Folder> PosixFolder::createFolder(std::string_view name)
{
    const std::string entryName(name);
    const Location created = location_.appending(name, true);
    beforeChange();
    if (uninterrupted([&] { return ::mkdirat(fd_.get(), entryName.c_str(), 0777); }) == 0) {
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
        throw FileError(FileError::Operation::createFolder, created, error.reason(), error.code());
    }
}

FileIdentity PosixFolder::readFile(std::string_view name, ByteSink& sink, std::size_t limit)
{
    // The survey reads thousands of entries: the name is made a C string on the stack, and the
    // entry's location, for an error's text, only when there is an error.
    std::array<char, NAME_MAX + 1> entryName{};
    if (name.size() >= entryName.size() || name.find('\0') != std::string_view::npos) {
        fail(FileError::Operation::read, entry(name), ENAMETOOLONG);
    }
    std::copy(name.begin(), name.end(), entryName.begin());
    // The kind of entry is known before it is opened: opening a FIFO, even without waiting,
    // would tell a writer waiting on it that it has a reader, and closing it would end that
    // writer with SIGPIPE. The listing that is visiting this very name has told it already when
    // it says an ordinary file (readdir's d_type, no call of its own); anything else, or a
    // listing that does not say, is asked.
    if (name.empty() || name != listedFile_) {
        struct stat kind {};
        if (const int error = posix::entryStatus(fd_.get(), std::string(name), kind); error != 0) {
            fail(FileError::Operation::read, entry(name), error);
        }
        if (S_ISLNK(kind.st_mode)) {
            fail(FileError::Operation::read, entry(name), ELOOP);
        }
        if (!S_ISREG(kind.st_mode)) {
            fail(FileError::Operation::read, entry(name), S_ISDIR(kind.st_mode) ? EISDIR : EINVAL);
        }
    }
    // O_NONBLOCK still: the entry may have been replaced since. Its one status call, on what was
    // opened, gives both its kind and its size.
    Descriptor fd(posix::openAtRetrying(fd_.get(), entryName.data(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        fail(FileError::Operation::read, entry(name), errno == EMLINK ? ELOOP : errno);
    }
    struct stat status {};
    if (uninterrupted([&] { return ::fstat(fd.get(), &status); }) != 0) {
        fail(FileError::Operation::read, entry(name), errno);
    }
    if (!S_ISREG(status.st_mode)) {
        fail(FileError::Operation::read, entry(name), S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    }
    if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > limit) {
        fail(FileError::Operation::read, entry(name), EFBIG);
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    std::size_t total = 0;
    for (bool last = false; !last;) {
        const std::span<std::byte> buffer = sink.buffer();
        // Up to one byte more than the size, or than the limit allows: a file that grew shows
        // it, and a read that comes back short of it has met the end, so that the end comes
        // with the last bytes, in the same call.
        std::size_t room = std::min(buffer.size(), limit - total + 1);
        if (total <= size) {
            room = std::min(room, size - total + 1);
        }
        const ssize_t got = uninterrupted([&] { return ::read(fd.get(), buffer.data(), room); });
        if (got < 0) {
            fail(FileError::Operation::read, entry(name), errno);
        }
        const auto length = static_cast<std::size_t>(got);
        total += length;
        if (total > limit) {
            fail(FileError::Operation::read, entry(name), EFBIG);
        }
        last = length == 0 || (length < room && total >= size);
        if (!sink.received(length, last)) {
            break;
        }
    }
    return posix::identityOf(status);
}

FileIdentity PosixFolder::publishFile(std::string_view name, const Bytes& bytes)
{
    const std::string entryName(name);
    if (naming_ == Naming::unnamedFile) {
        if (const auto identity = publishUnnamed(entryName, bytes)) {
            return *identity;
        }
    }
    if (naming_ == Naming::hiddenTemporary) {
        if (const auto identity = publishThroughTemporary(entryName, bytes)) {
            return *identity;
        }
    }
    return publishUnderFinalName(entryName, bytes);
}

bool PosixFolder::isOwnFile(std::string_view name)
{
    const std::string entryName(name);
    struct stat kind {};
    if (posix::entryStatus(fd_.get(), entryName, kind) != 0 || !S_ISREG(kind.st_mode)) {
        return false;
    }
    const Descriptor fd(posix::openAtRetrying(
        fd_.get(), entryName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    return fd.valid() && uninterrupted([&] { return ::fstat(fd.get(), &status); }) == 0 &&
           ownFile(fd.get(), status);
}

std::optional<FileIdentity> PosixFolder::completeFile(std::string_view name, const Bytes& bytes)
{
    const std::string entryName(name);
    const Location file = entry(name);
    struct stat kind {};
    if (posix::entryStatus(fd_.get(), entryName, kind) != 0 || !S_ISREG(kind.st_mode)) {
        return std::nullopt;
    }
    // Written in place, so that it serves in an append-only folder too, where nothing could be
    // renamed or removed.
    Descriptor fd(posix::openAtRetrying(fd_.get(), entryName.c_str(),
                                        O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == EACCES || errno == EPERM) {
            // Not writable by this user, or append-only or immutable: not ours to finish.
            return std::nullopt;
        }
        fail(FileError::Operation::write, file, errno == EMLINK ? ELOOP : errno);
    }
    struct stat status {};
    if (uninterrupted([&] { return ::fstat(fd.get(), &status); }) != 0) {
        fail(FileError::Operation::write, file, errno);
    }
    if (!ownFile(fd.get(), status)) {
        return std::nullopt;
    }
    // Read to its end, whatever the size said: only a proper prefix of `bytes` is completed.
    std::size_t have = 0;
    std::byte chunk[4096];
    for (;;) {
        const std::size_t got = readSome(fd.get(), chunk, sizeof(chunk), file);
        if (got == 0) {
            break;
        }
        if (have + got >= bytes.size() ||
            !std::equal(chunk, chunk + got, bytes.begin() + static_cast<std::ptrdiff_t>(have))) {
            return std::nullopt;
        }
        have += got;
    }
    const Bytes rest(bytes.begin() + static_cast<std::ptrdiff_t>(have), bytes.end());
    beforeChange();
    if (const int error = posix::writeAll(fd.get(), rest); error != 0) {
        fail(FileError::Operation::write, file, error);
    }
    beforeChange();
    if (const int error = posix::flushToDisk(fd.get()); error != 0) {
        fail(FileError::Operation::write, file, error);
    }
    return posix::identityOf(status);
}

// Takes a new file's identity, then writes and flushes its content; answers 0 or the errno.
int PosixFolder::writeAndFlush(int file, const Bytes& bytes, FileIdentity& identity) const
{
    struct stat status {};
    if (uninterrupted([&] { return ::fstat(file, &status); }) != 0) {
        return errno;
    }
    identity = posix::identityOf(status);
    beforeChange();
    if (const int error = posix::writeAll(file, bytes); error != 0) {
        return error;
    }
    beforeChange();
    return posix::flushToDisk(file);
}

// Answers none, having left nothing, when this folder cannot name an unnamed file: the file
// system has none, or there are no process files to name it through (a minimal container or
// chroot), or no second name can be given to a file (a sandbox's filter). The folder then uses
// hidden temporaries from now on.
std::optional<FileIdentity> PosixFolder::publishUnnamed(const std::string& name, const Bytes& bytes)
{
#ifdef O_TMPFILE
    beforeChange();
    Descriptor file(posix::openAtRetrying(fd_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (!file.valid()) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            fail(FileError::Operation::write, entry(name), errno);
        }
        naming_ = Naming::hiddenTemporary;
        return std::nullopt;
    }
    FileIdentity identity;
    // Never named, so closing it is all that removing it takes.
    if (const int error = writeAndFlush(file.get(), bytes, identity); error != 0) {
        fail(FileError::Operation::write, entry(name), error);
    }
    // Named through the process files: AT_EMPTY_PATH would need a privilege.
    const std::string path = options_->processFiles + "/" + std::to_string(file.get());
    beforeChange();
    if (uninterrupted([&] {
            return ::linkat(AT_FDCWD, path.c_str(), fd_.get(), name.c_str(), AT_SYMLINK_FOLLOW);
        }) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR && error != EPERM && !refused(error)) {
            fail(FileError::Operation::write, entry(name), error);
        }
        naming_ = Naming::hiddenTemporary;
        return std::nullopt;
    }
    published_.push_back(std::move(file));
    flushPublished(name, identity);
    return identity;
#else
    (void)name;
    (void)bytes;
    naming_ = Naming::hiddenTemporary;
    return std::nullopt;
#endif
}

Descriptor PosixFolder::createTemporary(std::string& temporary, const Location& item)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryName();
        beforeChange();
        Descriptor file(posix::openAtRetrying(
            fd_.get(), temporary.c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
        if (file.valid()) {
            return file;
        }
        if (errno != EEXIST) {
            fail(FileError::Operation::write, item, errno);
        }
    }
    fail(FileError::Operation::write, item, EEXIST);
}

// Answers none, having left nothing, when this folder can neither rename without replacing nor
// give a file a second name, or when it is append-only (nothing could rename or remove a
// temporary there): files are then created under their final names from now on.
std::optional<FileIdentity> PosixFolder::publishThroughTemporary(const std::string& name,
                                                                 const Bytes& bytes)
{
    if (appendOnly()) {
        naming_ = Naming::finalName;
        return std::nullopt;
    }
    for (int attempt = 1;; ++attempt) {
        std::string temporary;
        Descriptor file = createTemporary(temporary, entry(name));
        FileIdentity identity;
        int error = writeAndFlush(file.get(), bytes, identity);
        if (error == 0) {
            beforeChange();
            error = renameWithoutReplacing(temporary, name);
        }
        if (error == 0 && noReplaceRefused_) {
            // Named by a link: some volumes number each name of a file apart (FUSE without
            // use_ino), so the identity is the new name's, which was free until the link made
            // it this very file.
            struct stat named {};
            if (posix::entryStatus(fd_.get(), name, named) == 0) {
                identity = posix::identityOf(named);
            }
        }
        struct stat status {};
        if (error == ENOENT && attempt < temporaryAttempts &&
            posix::entryStatus(fd_.get(), temporary, status) == ENOENT) {
            // Another party removed the temporary while it was written, taking it for a
            // leftover; the folder itself is held open. Written again under a new name.
            continue;
        }
        if (error != 0) {
            beforeChange();
            const int removal = unlinkIfStill(temporary, identity);
            // Gone already is as good as removed: another party took it for a leftover.
            if (noReplaceRefused_ && linkRefused_ && (removal == 0 || removal == ENOENT)) {
                naming_ = Naming::finalName;
                return std::nullopt;
            }
            // A temporary that could not be removed is an ordinary leftover: a later install, or
            // this one's next file, finds it by its name and removes it.
            fail(FileError::Operation::write, entry(name), error);
        }
        published_.push_back(std::move(file));
        flushPublished(name, identity);
        return identity;
    }
}

// The plain exclusive creation: written under the final name, which a crash can leave
// incomplete. Used only where the file system offers nothing better.
FileIdentity PosixFolder::publishUnderFinalName(const std::string& name, const Bytes& bytes)
{
    beforeChange();
    Descriptor file(posix::openAtRetrying(
        fd_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
        0666));
    if (!file.valid()) {
        fail(FileError::Operation::write, entry(name), errno);
    }
    FileIdentity identity;
    if (const int error = writeAndFlush(file.get(), bytes, identity); error != 0) {
        beforeChange();
        // When even this fails the caller's rollback cannot help either: the file was never
        // reported as published. The write's failure is the one to tell.
        unlinkIfStill(name, identity);
        fail(FileError::Operation::write, entry(name), error);
    }
    published_.push_back(std::move(file));
    flushPublished(name, identity);
    return identity;
}

// Renames `from` to `to` unless an item has that name (EEXIST); answers ENOTSUP, the refusal
// noted for good, where the file system cannot rename that way.
int PosixFolder::renameExclusively(const std::string& from, const std::string& to)
{
    if (noReplaceRefused_) {
        return ENOTSUP;
    }
    int result = -1;
    errno = EINVAL;
#if defined(__APPLE__)
    result = uninterrupted([&] {
        return ::renameatx_np(fd_.get(), from.c_str(), fd_.get(), to.c_str(), RENAME_EXCL);
    });
#elif defined(RENAME_NOREPLACE)
    result = uninterrupted([&] {
        return ::renameat2(fd_.get(), from.c_str(), fd_.get(), to.c_str(), RENAME_NOREPLACE);
    });
#endif
    if (result == 0) {
        return 0;
    }
    if (!refused(errno)) {
        return errno;
    }
    noReplaceRefused_ = true;
    return ENOTSUP;
}

// Gives `from` the name `to` unless an item has that name (EEXIST). Where the file system
// cannot rename that way, a hard link is made instead and `from` is removed; where it cannot
// link either, answers ENOTSUP with both refusals noted. Each refusal is noted once, for good.
int PosixFolder::renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (const int error = renameExclusively(from, to); error != ENOTSUP) {
        return error;
    }
    if (linkRefused_) {
        return ENOTSUP;
    }
    if (uninterrupted(
            [&] { return ::linkat(fd_.get(), from.c_str(), fd_.get(), to.c_str(), 0); }) != 0) {
        if (errno != EPERM && errno != EMLINK && !refused(errno)) {
            return errno;
        }
        linkRefused_ = true;
        return ENOTSUP;
    }
    beforeChange();
    if (uninterrupted([&] { return ::unlinkat(fd_.get(), from.c_str(), 0); }) != 0) {
        // The file has both names now. The new one is taken back, so that the failure leaves
        // things as they were; if even that fails, the file stands whole under its new name and
        // the old one is a leftover second name, which a later install removes.
        const int error = errno;
        beforeChange();
        return uninterrupted([&] { return ::unlinkat(fd_.get(), to.c_str(), 0); }) == 0 ? error : 0;
    }
    return 0;
}

// Removes the entry only while it is the ordinary file `identity`; answers 0 or the errno
// (ESTALE when another item has the name).
int PosixFolder::unlinkIfStill(const std::string& name, const FileIdentity& identity)
{
    struct stat status {};
    if (const int error = posix::entryStatus(fd_.get(), name, status); error != 0) {
        return error;
    }
    if (!S_ISREG(status.st_mode) || posix::identityOf(status) != identity) {
        return ESTALE;
    }
    if (uninterrupted([&] { return ::unlinkat(fd_.get(), name.c_str(), 0); }) != 0) {
        return errno;
    }
    return 0;
}

// An append-only folder (chattr +a, chflags uappnd) takes new entries but lets none be renamed
// or removed.
bool PosixFolder::appendOnly() const
{
#if defined(__APPLE__)
    struct stat status {};
    return uninterrupted([&] { return ::fstat(fd_.get(), &status); }) == 0 &&
           (status.st_flags & (UF_APPEND | SF_APPEND)) != 0;
#elif defined(FS_IOC_GETFLAGS)
    int flags = 0; // the request takes an int, whatever its name says
    return uninterrupted([&] { return ::ioctl(fd_.get(), FS_IOC_GETFLAGS, &flags); }) == 0 &&
           (flags & FS_APPEND_FL) != 0;
#else
    return false;
#endif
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
    const std::string aside = temporaryName();
    beforeChange();
    int error = renameExclusively(entryName, aside);
    if (error == ENOTSUP) {
        // Nothing can move an entry aside in one step here (a link aside would be a new name,
        // which some volumes number apart, so that what moved could not be checked): it is
        // removed by name, while it is still the file, as closely as the file system allows.
        beforeChange();
        error = unlinkIfStill(entryName, identity);
    } else if (error == 0) {
        struct stat status {};
        const bool ours = posix::entryStatus(fd_.get(), aside, status) == 0 &&
                          S_ISREG(status.st_mode) && posix::identityOf(status) == identity;
        beforeChange();
        if (!ours) {
            // Another party's item had taken the name: it goes back, replacing nothing.
            const int back = renameWithoutReplacing(aside, entryName);
            fail(FileError::Operation::remove, entry(name), back == 0 ? ESTALE : back);
        }
        // Ours for certain: if removing it fails, it is a leftover that a later install removes.
        if (uninterrupted([&] { return ::unlinkat(fd_.get(), aside.c_str(), 0); }) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        fail(FileError::Operation::remove, entry(name), error);
    }
    // The removal stands even if flushing it fails; there is nothing to undo.
    beforeChange();
    posix::flushToDisk(fd_.get());
}

bool PosixFolder::isLeftoverTemporary(std::string_view name) const
{
    if (name.size() != temporaryPrefix.size() + temporaryDigits + temporarySuffix.size() ||
        !name.starts_with(temporaryPrefix) || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view digits = name.substr(temporaryPrefix.size(), temporaryDigits);
    return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void PosixFolder::removeLeftoverTemporary(std::string_view name)
{
    const std::string entryName(name);
    struct stat status {};
    int error = posix::entryStatus(fd_.get(), entryName, status);
    if (error == 0 && !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    }
    if (error == 0) {
        beforeChange();
        if (uninterrupted([&] { return ::unlinkat(fd_.get(), entryName.c_str(), 0); }) != 0) {
            error = errno;
        }
    }
    if (error != 0) {
        fail(FileError::Operation::remove, entry(name), error);
    }
}

} // namespace zarpel::platform
