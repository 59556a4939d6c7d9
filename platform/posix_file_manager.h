#pragma once

#include "platform/file_manager.h"

namespace platform {

// The file manager over POSIX calls (open, read, lstat, mkdir, unlink, fsync).
class PosixFileManager final : public FileManager {
public:
    Location homeDirectoryForCurrentUser() override;
    bool fileExists(const Location& location) override;
    std::vector<Location> contentsOfDirectory(const Location& folder) override;
    Bytes contentsOfFile(const Location& file) override;
    FileAttributes attributesOfItem(const Location& item) override;
    void createDirectory(const Location& folder) override;
    void writeNewFile(const Location& file, const Bytes& bytes) override;
    void removeItem(const Location& item) override;
};

} // namespace platform
