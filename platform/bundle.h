#pragma once

#include "platform/file_manager.h"
#include "platform/location.h"

#include <optional>
#include <string_view>

namespace zarpel::platform {

// The program's own resources.
class Bundle {
public:
    virtual ~Bundle() = default;

    // The folder that holds the resources, or none.
    virtual std::optional<Location> resourceFolder() = 0;

    // The resource `fileName` at the top of that folder, when it exists there.
    std::optional<Location> findResource(std::string_view fileName, FileManager& files);
};

} // namespace zarpel::platform
