#include "platform/bundle.h"

#include "platform/file_manager.h"

#include <climits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool isFolder(const Location& location)
{
    struct stat status {};
    return ::stat(location.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<Location> executable()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    return Location(std::string_view(path, static_cast<std::size_t>(length)));
}

} // namespace

std::optional<Location> Bundle::urlForResource(std::string_view name, std::string_view extension)
{
    const auto folder = resourceURL();
    if (!folder) {
        return std::nullopt;
    }
    Location resource = folder->appending(std::string(name) + "." + std::string(extension));
    if (!defaultFileManager().fileExists(resource)) {
        return std::nullopt;
    }
    return resource;
}

std::optional<Location> MainBundle::resourceURL()
{
    const auto program = executable();
    if (!program) {
        return std::nullopt;
    }
    const Location folder = program->parent();
    for (const auto* relative : {"resources", "../share/zarpel-setup/resources"}) {
        const Location candidate = folder.appending(relative, true).standardized();
        if (isFolder(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace platform
