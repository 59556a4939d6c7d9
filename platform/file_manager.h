#pragma once

#include "platform/bytes.h"
#include "platform/folder.h"
#include "platform/location.h"

#include <memory>

namespace zarpel::platform {

enum class FileType { regular, directory, symbolicLink, other };

// What looking for an item can tell: it is there, it is definitely not there (no such item, or
// a component of the path is no folder), or nothing can be told, because looking is not
// permitted (a sandbox's refusal, a folder without search permission) or failed otherwise.
enum class Existence { exists, missing, unknown };

// The file operations the program relies on. Every operation either gives its result or throws
// FileError; none retries or logs. Implementations: PosixFileManager (the real one) and, in
// tests, wrappers that fail chosen operations.
//
// Operations by location resolve the whole path at each call. Work inside a folder that must
// not be redirected while it runs goes through a Folder (openFolder), which stays the folder
// that was opened.
class FileManager {
public:
    virtual ~FileManager() = default;

    // The current user's home folder, as a folder location.
    virtual Location homeFolder() = 0;
    // Whether an item of any kind exists at the location; a final symbolic link is followed.
    // Never throws.
    virtual Existence existence(const Location& location) = 0;
    // Whether an item is known to exist there; unknown counts as no.
    bool exists(const Location& location) { return existence(location) == Existence::exists; }
    // The whole content of an ordinary file. Anything else (a folder, a FIFO, a device) fails
    // at once without blocking.
    virtual Bytes readWholeFile(const Location& file) = 0;
    // The type of the item itself: a final symbolic link is not followed.
    virtual FileType itemType(const Location& item) = 0;
    // Opens the folder at an absolute location, standardized first, following no symbolic link
    // in any of its components: a link anywhere on the way fails with isSymbolicLink(). A folder
    // that may be searched but not read is opened to be searched only (Folder::openFolder).
    virtual std::unique_ptr<Folder> openFolder(const Location& folder) = 0;
};

} // namespace zarpel::platform
