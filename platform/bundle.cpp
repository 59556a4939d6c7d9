#include "platform/bundle.h"

namespace zarpel::platform {

std::optional<Location> Bundle::findResource(std::string_view fileName, FileManager& files)
{
    const auto folder = resourceFolder();
    if (!folder) {
        return std::nullopt;
    }
    Location resource = folder->appending(fileName);
    if (!files.exists(resource)) {
        return std::nullopt;
    }
    return resource;
}

} // namespace zarpel::platform
