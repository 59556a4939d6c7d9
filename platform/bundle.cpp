#include "platform/bundle.h"

#include <string>

namespace platform {

std::optional<Location> Bundle::urlForResource(std::string_view name, std::string_view extension,
                                               FileManager& files)
{
    const auto folder = resourceURL();
    if (!folder) {
        return std::nullopt;
    }
    Location resource = folder->appending(std::string(name) + "." + std::string(extension));
    if (!files.fileExists(resource)) {
        return std::nullopt;
    }
    return resource;
}

} // namespace platform
