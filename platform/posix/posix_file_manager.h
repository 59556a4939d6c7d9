#pragma once

#include "platform/file_manager.h"
#include "platform/posix/posix_folder.h"

#include <memory>

namespace platform {

// The file manager over POSIX calls (open, openat, read, fstatat, mkdirat, linkat, renameat,
// unlinkat, fsync), and the system's call that opens a path with no link in it.
class PosixFileManager final : public FileManager {
public:
    explicit PosixFileManager(PosixOptions options = {});

    Location homeDirectoryForCurrentUser() override;
    bool fileExists(const Location& location) override;
    Bytes contentsOfFile(const Location& file) override;
    FileAttributes attributesOfItem(const Location& item) override;
    std::unique_ptr<Folder> openFolder(const Location& folder) override;

private:
    std::shared_ptr<const PosixOptions> options_;
};

// The process-wide real file manager.
FileManager& defaultFileManager();

} // namespace platform
