#pragma once

#include "platform/folder.h"
#include "platform/posix/posix_io.h"

#include <functional>
#include <memory>

namespace platform {

struct PosixOptions {
    // How a new file gets its name.
    enum class Publication {
        // Written as an unnamed file in the folder (O_TMPFILE), then linked under its name: a
        // crash at any moment leaves nothing. Where the file system has no unnamed files,
        // hiddenTemporary is used instead.
        unnamedFile,
        // Written under a hidden temporary name (".zarpel-….partial", never "*.xml"), then
        // renamed without replacing anything. A crash can leave that temporary, never an
        // incomplete file under the final name.
        hiddenTemporary,
    };
#ifdef __linux__
    static constexpr Publication systemPublication = Publication::unnamedFile;
#else
    static constexpr Publication systemPublication = Publication::hiddenTemporary;
#endif
    Publication publication = systemPublication;
    // Opens a folder by path one component at a time from the root, as where the system cannot
    // refuse links in every component of a path in one call (openat2 with RESOLVE_NO_SYMLINKS
    // on Linux, O_NOFOLLOW_ANY on macOS); also used when that call is missing at run time.
    bool openComponentByComponent = false;
    // Called just before each system call that changes the disk. Tests end the process there,
    // to stand for a crash or a power loss at that moment.
    std::function<void()> beforeChange;
};

// A folder held open by its descriptor; every operation is relative to it (openat, mkdirat,
// unlinkat, fstatat, linkat) and follows no symbolic link. A file's identity from publishFile is
// good for removeFile while this object lives.
class PosixFolder final : public Folder {
public:
    PosixFolder(posix::Descriptor fd, Location location,
                std::shared_ptr<const PosixOptions> options);

    const Location& location() const override { return location_; }
    void listEntries(const std::function<void(std::string_view name)>& visit) override;
    bool entryExists(std::string_view name) override;
    std::unique_ptr<Folder> openFolder(std::string_view name) override;
    std::unique_ptr<Folder> createFolder(std::string_view name) override;
    FileIdentity readFile(std::string_view name, ByteSink& sink, std::size_t limit) override;
    FileIdentity publishFile(std::string_view name, const Bytes& bytes) override;
    void removeFile(std::string_view name, const FileIdentity& identity) override;

private:
    void beforeChange() const;
    Location entry(std::string_view name) const { return location_.appending(name); }
    bool isSymbolicLink(const std::string& name) const;
    int writeAndFlush(int file, const Bytes& bytes, FileIdentity& identity) const;
    bool publishUnnamed(const std::string& name, const Bytes& bytes, FileIdentity& identity);
    FileIdentity publishThroughTemporary(const std::string& name, const Bytes& bytes);
    int renameWithoutReplacing(const std::string& from, const std::string& to);
    void flushPublished(const std::string& name, const FileIdentity& identity);

    posix::Descriptor fd_;
    Location location_;
    std::shared_ptr<const PosixOptions> options_;
    // The files this folder published, held open while it is: an inode in use is never given to
    // another file, so a matching identity in removeFile is this very file.
    std::vector<posix::Descriptor> published_;
};

} // namespace platform
