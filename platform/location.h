#pragma once

#include <string>
#include <string_view>

namespace zarpel::platform {

// A location in the file system: an absolute path, possibly marked as a folder. A plain value:
// nothing here asks the file system anything.
//
// The path text never ends in a separator except for the root "/". Paths that are not absolute
// are made so where they enter the program, never here. Two locations are equal when their
// path texts and folder marks are equal; notations that differ (".", "..", doubled separators)
// are equal only after standardized().
class Location {
public:
    Location()
        : Location("/", true)
    {
    }
    // A trailing separator in path marks the location as a folder, as does isDirectory. A path
    // that does not start with "/" throws std::invalid_argument.
    explicit Location(std::string_view path, bool isDirectory = false);

    static Location directory(std::string_view path) { return Location(path, true); }

    const std::string& path() const { return path_; }
    bool isDirectory() const { return isDirectory_; }
    bool isRoot() const { return path_ == "/"; }

    // "." dropped, ".." folded into its parent, redundant separators removed.
    Location standardized() const;
    // The location of name (which may hold several components) inside this one.
    Location appending(std::string_view name, bool isDirectory = false) const;
    // The folder that holds this location; the root is its own parent.
    Location parent() const;
    // The last component; "/" for the root.
    std::string_view lastComponent() const;

    bool operator==(const Location&) const = default;

private:
    std::string path_;
    bool isDirectory_ = false;
};

} // namespace zarpel::platform
