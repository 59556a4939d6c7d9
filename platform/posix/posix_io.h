#pragma once

#include "platform/bytes.h"
#include "platform/file_error.h"
#include "platform/folder.h"

#include <sys/stat.h>
#include <sys/types.h>

// Small helpers over POSIX calls, shared by the POSIX file manager and its folders.
namespace platform::posix {

// Owns a file descriptor and closes it when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(other.release())
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset();
    // Closes now and reports the result: 0, or the errno of a failed close.
    int close();

private:
    int fd_ = -1;
};

[[noreturn]] void fail(FileError::Operation operation, const Location& item, int error);

// open() and openat(), repeated while interrupted by a signal.
int openRetrying(const char* path, int flags, mode_t mode = 0);
int openAtRetrying(int folder, const char* name, int flags, mode_t mode = 0);

// Writes all bytes; answers 0 or the errno of the failed write.
int writeAll(int fd, const Bytes& bytes);
// Flushes a file's data, or a folder's entries, to stable storage: on macOS all the way to the
// medium (F_FULLFSYNC), elsewhere with fsync. A file system that cannot flush a folder (EINVAL)
// counts as flushed. Answers 0 or the errno.
int flushToDisk(int fd);

FileIdentity identityOf(const struct stat& status);

// The status of an open file that is to be read; fails as a read of `file` unless it is an
// ordinary file (a folder, a FIFO, a device).
struct stat ordinaryFileStatus(int fd, const Location& file);

} // namespace platform::posix
