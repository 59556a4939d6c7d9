#pragma once

#include "platform/bytes.h"
#include "platform/location.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace zarpel::test_support {

// A real folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    platform::Location location(std::string_view relative = {}) const;

    // Writes a file (creating its folders) and returns its location.
    platform::Location write(std::string_view relative, std::string_view contents) const;
    platform::Location makeFolder(std::string_view relative) const;
    platform::Location makeLink(std::string_view relative,
                                const std::filesystem::path& target) const;
    platform::Location makeFifo(std::string_view relative) const;
    // A bound Unix-domain socket; the socket itself is closed again, its entry stays.
    platform::Location makeSocket(std::string_view relative) const;

private:
    std::filesystem::path path_;
};

std::string readText(const std::filesystem::path& file);
platform::Bytes bytesOf(std::string_view text);

// Every item below a folder by relative path: "file:" + bytes, "folder", "link:" + target, or
// "other". Equal snapshots mean equal names, kinds and bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path& folder);

} // namespace zarpel::test_support
