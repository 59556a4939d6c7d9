#pragma once

#include <stdexcept>
#include <system_error>

namespace zarpel::platform {

class Location;

// A failure of the file layer. what() is a sentence a person can act on: it names the item and
// says in plain words what went wrong (platform/file_error.cpp words every one). Each system's
// layer turns its own error codes into a Reason, and keeps its code in code() for callers and
// tests; the code never appears in the text.
class FileError : public std::runtime_error {
public:
    enum class Operation { read, list, write, createFolder, remove };
    // Why the operation failed, as far as the text tells it.
    enum class Reason {
        other,
        // No item has the name.
        missing,
        // A component of the path, or the item itself, is no folder.
        notFolder,
        isFolder,
        // A FIFO, a device or a socket where an ordinary file was expected.
        notOrdinaryFile,
        // The item is a symbolic link, which the operation does not follow.
        symbolicLink,
        noPermission,
        tooLarge,
        tooManyOpenFiles,
        noSpace,
        readOnlyVolume,
        diskError,
        // An item already has the name.
        nameTaken,
        // Another item has taken the name of the one the operation was for.
        replaced,
    };

    FileError(Operation operation, const Location& item, Reason reason,
              std::error_code systemCode = {});

    Operation operation() const { return operation_; }
    Reason reason() const { return reason_; }
    // The system's own code for the failure.
    std::error_code code() const { return code_; }
    bool isSymbolicLink() const { return reason_ == Reason::symbolicLink; }
    bool isMissing() const { return reason_ == Reason::missing; }

private:
    Operation operation_;
    Reason reason_;
    std::error_code code_;
};

} // namespace zarpel::platform
