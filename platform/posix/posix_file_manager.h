#pragma once

#include "platform/file_manager.h"
#include "platform/posix/posix_folder.h"

#include <atomic>
#include <memory>

namespace zarpel::platform {

// The file manager over POSIX calls (open, openat, read, fstatat, mkdirat, linkat, renameat,
// unlinkat, fsync, flock), and the system's call that opens a path with no link in it.
class PosixFileManager final : public FileManager {
public:
    explicit PosixFileManager(PosixOptions options = {});

    Location homeFolder() override;
    Existence existence(const Location& location) override;
    Bytes readWholeFile(const Location& file) override;
    FileType itemType(const Location& item) override;
    std::unique_ptr<Folder> openFolder(const Location& folder) override;

    // Whether folders are now opened component by component from the root, the system's one
    // call having been refused as such (or the options asking for it).
    bool opensComponentByComponent() const noexcept
    {
        return options_->openComponentByComponent || oneCallRefused_;
    }

private:
    std::unique_ptr<Folder> openComponentByComponent(const Location& folder) const;
    static bool oneCallRefusedForEveryPath();

    std::shared_ptr<const PosixOptions> options_;
    // The system's one call for opening a path was refused as such (missing, or filtered by a
    // sandbox's seccomp filter), not for one path: every later folder is opened component by
    // component.
    std::atomic<bool> oneCallRefused_ = false;
};

} // namespace zarpel::platform
