#pragma once

#include "platform/folder.h"
#include "platform/posix/posix_io.h"
#include "platform/posix/posix_options.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace zarpel::platform {

// A folder held open by its descriptor; every operation is relative to it (openat, mkdirat,
// unlinkat, fstatat, linkat, renameat2) and follows no symbolic link. A file's identity from
// publishFile is good for removeFile while this object lives. How files are named is decided
// once, at the first publication that needs it, and kept for the folder's later files.
class PosixFolder final : public Folder {
public:
    PosixFolder(posix::Descriptor fd, Location location,
                std::shared_ptr<const PosixOptions> options);

    const Location& location() const override { return location_; }
    bool lockExclusively() override;
    bool holdsLock() const override { return locked_; }
    void listEntries(const std::function<void(std::string_view name)>& visit) override;
    bool entryExists(std::string_view name) override;
    std::unique_ptr<Folder> openFolder(std::string_view name) override;
    std::unique_ptr<Folder> createFolder(std::string_view name) override;
    FileIdentity readFile(std::string_view name, ByteSink& sink, std::size_t limit) override;
    FileIdentity publishFile(std::string_view name, const Bytes& bytes) override;
    bool isOwnFile(std::string_view name) override;
    std::optional<FileIdentity> completeFile(std::string_view name, const Bytes& bytes) override;
    void removeFile(std::string_view name, const FileIdentity& identity) override;
    bool isLeftoverTemporary(std::string_view name) const override;
    void removeLeftoverTemporary(std::string_view name) override;

private:
    // The ways of naming a new file, from the safest down; a folder only ever moves down.
    enum class Naming { unnamedFile, hiddenTemporary, finalName };

    void beforeChange() const;
    Location entry(std::string_view name) const { return location_.appending(name); }
    int writeAndFlush(int file, const Bytes& bytes, FileIdentity& identity) const;
    std::optional<FileIdentity> publishUnnamed(const std::string& name, const Bytes& bytes);
    std::optional<FileIdentity> publishThroughTemporary(const std::string& name,
                                                        const Bytes& bytes);
    FileIdentity publishUnderFinalName(const std::string& name, const Bytes& bytes);
    posix::Descriptor createTemporary(std::string& temporary, const Location& item);
    int renameExclusively(const std::string& from, const std::string& to);
    int renameWithoutReplacing(const std::string& from, const std::string& to);
    int unlinkIfStill(const std::string& name, const FileIdentity& identity);
    bool appendOnly() const;
    void flushPublished(const std::string& name, const FileIdentity& identity);

    posix::Descriptor fd_;
    Location location_;
    std::shared_ptr<const PosixOptions> options_;
    Naming naming_;
    // Decided at the first rename that needs them: the file system cannot rename without
    // replacing, or cannot make a second name (hard link) at all.
    bool noReplaceRefused_ = false;
    bool linkRefused_ = false;
    bool locked_ = false;
    // The files this folder published, held open while it is: an inode in use is never given to
    // another file, so a matching identity in removeFile is this very file.
    std::vector<posix::Descriptor> published_;
    // The entry that listEntries is visiting, while the listing gives it as an ordinary file.
    std::string_view listedFile_;
};

} // namespace zarpel::platform
