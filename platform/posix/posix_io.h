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
namespace zarpel::platform::posix {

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

private:
    int fd_ = -1;
};

// The reason of the file layer's errors for a POSIX error number.
FileError::Reason reasonOf(int error);
// Throws the FileError of `operation` on `item` for a POSIX error number.
[[noreturn]] void fail(FileError::Operation operation, const Location& item, int error);

// Makes a system call, and makes it again for as long as a signal interrupts it (EINTR), in the
// manner of Chromium's HANDLE_EINTR: an interrupted call is never a failure. A signal whose
// handler was installed without SA_RESTART (as libraries and test harnesses do) interrupts slow
// calls: open of a FIFO or a network file, read, write, fsync, flock's wait, readdir on network
// file systems. Every call of this layer that can be interrupted goes through here: open,
// openat, read, write, fstat, fstatat, fsync and F_FULLFSYNC, mkdirat, linkat, renameat2 or
// renameatx_np, unlinkat, flock, ioctl, readdir. `call` answers a negative number or a null
// pointer, with errno set, when it fails.
//
// close() is never retried: after EINTR the descriptor is already released on Linux and macOS,
// and its number may have been given to another open meanwhile, which a second close would end.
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
// counts as flushed, and so does a folder opened to be searched only where the system refuses to
// flush it (EBADF: Linux's O_PATH, and the Mac's O_SEARCH if macOS refuses it too): a power loss
// may then lose its newest entries. Answers 0 or the errno.
int flushToDisk(int fd);

FileIdentity identityOf(const struct stat& status);

// The status of an open file that is to be read; fails as a read of `file` unless it is an
// ordinary file (a folder, a FIFO, a device).
struct stat ordinaryFileStatus(int fd, const Location& file);

} // namespace zarpel::platform::posix
