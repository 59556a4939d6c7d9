#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A location in the file system: an absolute path, possibly marked as a folder.
//
// The path text never ends in a separator except for the root "/". A relative path given at
// construction is resolved against the current working folder, so every Location is absolute.
// Two locations are equal when their path texts and folder marks are equal; notations that
// differ (".", "..", doubled separators) are equal only after standardized().
//
// A location that a folder panel answered may carry the system's grant of access to it (on
// macOS the panel's own URL). Copies keep it; a location derived from it (standardized,
// appending, parent) or built from a path has none, and it plays no part in equality.
class Location {
public:
    // The system's object behind a grant; each system derives its own.
    class Grant {
    public:
        virtual ~Grant() = default;
    };

    Location()
        : Location("/", true)
    {
    }
    // A trailing separator in path marks the location as a folder, as does isDirectory.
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
    // The text after the last dot of the last component; empty when there is none.
    std::string_view extension() const;

    // The same location, carrying grant.
    Location granted(std::shared_ptr<const Grant> grant) const
    {
        Location copy = *this;
        copy.grant_ = std::move(grant);
        return copy;
    }
    const Grant* grant() const { return grant_.get(); }

    bool operator==(const Location& other) const
    {
        return path_ == other.path_ && isDirectory_ == other.isDirectory_;
    }

private:
    std::string path_;
    bool isDirectory_ = false;
    std::shared_ptr<const Grant> grant_;
};

} // namespace platform
