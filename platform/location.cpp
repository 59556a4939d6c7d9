#include "platform/location.h"

#include <stdexcept>
#include <vector>

namespace zarpel::platform {
namespace {

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

Location::Location(std::string_view path, bool isDirectory)
    : path_(withoutTrailingSeparators(std::string(path)))
    , isDirectory_(isDirectory || path_ == "/" || (path.size() > 1 && path.back() == '/'))
{
    if (!path.starts_with('/')) {
        throw std::invalid_argument("A location needs an absolute path: " + std::string(path));
    }
}

Location Location::standardized() const
{
    std::vector<std::string_view> parts;
    std::string_view rest = path_;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string result;
    for (const auto part : parts) {
        result += '/';
        result += part;
    }
    return Location(result.empty() ? std::string_view("/") : std::string_view(result),
                    isDirectory_);
}

Location Location::appending(std::string_view name, bool isDirectory) const
{
    std::string path = path_;
    if (path != "/") {
        path += '/';
    }
    path += name;
    return Location(path, isDirectory);
}

Location Location::parent() const
{
    const auto slash = path_.rfind('/');
    if (slash == 0 || slash == std::string::npos) {
        return Location("/", true);
    }
    return Location(std::string_view(path_).substr(0, slash), true);
}

std::string_view Location::lastComponent() const
{
    if (isRoot()) {
        return path_;
    }
    return std::string_view(path_).substr(path_.rfind('/') + 1);
}

} // namespace zarpel::platform
