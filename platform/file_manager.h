#pragma once

#include "platform/bytes.h"
#include "platform/location.h"

#include <vector>

namespace platform {

enum class FileType { regular, directory, symbolicLink, other };

struct FileAttributes {
    FileType type = FileType::other;
};

// The file operations the program relies on. Every operation either gives its result or throws
// FileError; none retries or logs. Implementations: PosixFileManager (the real one) and, in
// tests, wrappers that fail chosen operations.
class FileManager {
public:
    virtual ~FileManager() = default;

    // The current user's home folder, as a folder location.
    virtual Location homeDirectoryForCurrentUser() = 0;
    // Whether an item of any kind exists at the location; a final symbolic link is followed.
    // Never throws.
    virtual bool fileExists(const Location& location) = 0;
    // The entries directly inside a folder, hidden ones included, in no particular order.
    virtual std::vector<Location> contentsOfDirectory(const Location& folder) = 0;
    // The whole content of an ordinary file. Anything else (a folder, a FIFO, a device) fails
    // at once without blocking.
    virtual Bytes contentsOfFile(const Location& file) = 0;
    // The attributes of the item itself: a final symbolic link is not followed.
    virtual FileAttributes attributesOfItem(const Location& item) = 0;
    // Creates the folder and any missing parents; succeeds when it already is a folder.
    virtual void createDirectory(const Location& folder) = 0;
    // Creates a new file holding exactly bytes, directly under its final name, and flushes it
    // to stable storage. Fails, replacing nothing, when any item exists at the location. A file
    // that this call created but could not finish is removed before the error is thrown.
    virtual void writeNewFile(const Location& file, const Bytes& bytes) = 0;
    // Removes the item.
    virtual void removeItem(const Location& item) = 0;
};

// The process-wide real file manager.
FileManager& defaultFileManager();

} // namespace platform
