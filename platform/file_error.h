#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {

class Location;

// A failure of the file layer. what() is a sentence a person can act on: it names the item and
// says in plain words what went wrong. code() keeps the system's reason for callers and tests;
// it never appears in the text. The wording of the system's reasons is the POSIX layer's
// (platform/posix/file_error.cpp).
class FileError : public std::runtime_error {
public:
    enum class Operation { read, list, write, createFolder, remove };

    FileError(Operation operation, const Location& item, std::error_code code);
    // A failure with a text of its own, for layers that stand in for the real one.
    FileError(const std::string& message, std::error_code code);

    std::error_code code() const { return code_; }
    // The item is a symbolic link, which the operation does not follow.
    bool isSymbolicLink() const { return code_ == std::errc::too_many_symbolic_link_levels; }
    // No item has the name.
    bool isMissing() const { return code_ == std::errc::no_such_file_or_directory; }

private:
    std::error_code code_;
};

} // namespace platform
