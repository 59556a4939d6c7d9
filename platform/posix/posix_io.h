#pragma once

#include "platform/bytes.h"
#include "platform/file_error.h"
#include "platform/folder.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <type_traits>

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

// Makes a system call, and makes it again for as long as a signal interrupts it (EINTR), in the
// manner of Chromium's HANDLE_EINTR: an interrupted call is never a failure. `call` answers a
// negative number or a null pointer, with errno set, when it fails. Every call of this layer
// that can be interrupted goes through here; close() does not, since the descriptor is gone
// even when it reports EINTR.
template <typename Call> auto uninterrupted(Call&& call)
{
    for (;;) {
        const auto result = call();
        bool failed = false;
        if constexpr (std::is_pointer_v<decltype(result)>) {
            failed = result == nullptr;
        } else {
            failed = result < 0;
        }
        if (!failed || errno != EINTR) {
            return result;
        }
    }
}

// open() and openat(), uninterrupted.
int openRetrying(const char* path, int flags, mode_t mode = 0);
int openAtRetrying(int folder, const char* name, int flags, mode_t mode = 0);
// The status of the entry `name` of a folder, a final symbolic link not followed; answers 0 or
// the errno.
int entryStatus(int folder, const std::string& name, struct stat& status);

// Opens the folder `name` inside the folder `parent`, following no symbolic link: a link fails
// with ELOOP. With searchOnly the descriptor serves only to reach what lies inside (O_PATH on
// Linux, O_SEARCH or O_EXEC where the system has them), which needs the right to search the folder,
// not to read it. Answers the descriptor, or -1 with errno set.
int openFolderEntry(int parent, const std::string& name, bool searchOnly);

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
