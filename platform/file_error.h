#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace platform {

class Location;

// A failure of the file layer. what() is a sentence a person can act on: it names the item and
// says in plain words what went wrong. code() keeps the system's reason for callers and tests;
// it never appears in the text.
class FileError : public std::runtime_error {
public:
    enum class Operation { read, list, write, createFolder, remove };

    FileError(Operation operation, const Location& item, std::error_code code);
    // A failure with a text of its own, for layers that stand in for the real one.
    FileError(const std::string& message, std::error_code code);

    std::error_code code() const { return code_; }

private:
    std::error_code code_;
};

} // namespace platform
