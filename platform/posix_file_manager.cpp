#include "platform/posix_file_manager.h"

#include "platform/file_error.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::error_code systemError(int error)
{
    return {error, std::system_category()};
}

[[noreturn]] void fail(FileError::Operation operation, const Location& item, int error)
{
    throw FileError(operation, item, systemError(error));
}

// Closes a descriptor when it goes out of scope, unless release() handed it over.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the result: 0, or the errno of a failed close.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Flushes a folder's entries to stable storage. Folders whose file system cannot flush them
// (EINVAL) count as flushed.
int syncFolder(const Location& folder)
{
    Descriptor fd(openRetrying(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL) {
        return errno;
    }
    return fd.close();
}

// Writes all bytes; answers 0 or the errno of the failed write. A short write is followed by
// another write, which reports why the first one stopped.
int writeAll(int fd, const Bytes& bytes)
{
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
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

bool isFolder(const Location& location)
{
    struct stat status {};
    return ::stat(location.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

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

std::vector<Location> PosixFileManager::contentsOfDirectory(const Location& folder)
{
    DIR* stream = ::opendir(folder.path().c_str());
    if (stream == nullptr) {
        fail(FileError::Operation::list, folder, errno);
    }
    std::vector<Location> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        entries.push_back(folder.appending(name, entry->d_type == DT_DIR));
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        fail(FileError::Operation::list, folder, error);
    }
    return entries;
}

Bytes PosixFileManager::contentsOfFile(const Location& file)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer. Only ordinary files are read.
    Descriptor fd(openRetrying(file.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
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

void PosixFileManager::createDirectory(const Location& folder)
{
    const Location target = folder.standardized();
    if (isFolder(target)) {
        return;
    }
    if (!target.isRoot()) {
        createDirectory(target.parent());
    }
    if (::mkdir(target.path().c_str(), 0777) != 0) {
        const int error = errno;
        if (error == EEXIST && isFolder(target)) {
            return;
        }
        fail(FileError::Operation::createFolder, target, error);
    }
    if (const int error = syncFolder(target.parent()); error != 0) {
        fail(FileError::Operation::createFolder, target, error);
    }
}

void PosixFileManager::writeNewFile(const Location& file, const Bytes& bytes)
{
    Descriptor fd(openRetrying(file.path().c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (!fd.valid()) {
        fail(FileError::Operation::write, file, errno);
    }
    int error = writeAll(fd.get(), bytes);
    if (error == 0 && ::fsync(fd.get()) != 0) {
        error = errno;
    }
    if (const int closeError = fd.close(); error == 0) {
        error = closeError;
    }
    if (error == 0) {
        error = syncFolder(file.parent());
    }
    if (error != 0) {
        // This call created the file, so no one else's data is lost by removing it.
        ::unlink(file.path().c_str());
        fail(FileError::Operation::write, file, error);
    }
}

void PosixFileManager::removeItem(const Location& item)
{
    if (::remove(item.path().c_str()) != 0) {
        fail(FileError::Operation::remove, item, errno);
    }
    syncFolder(item.parent());
}

FileManager& defaultFileManager()
{
    static PosixFileManager shared;
    return shared;
}

} // namespace platform
