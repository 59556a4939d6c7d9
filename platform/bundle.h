#pragma once

#include "platform/file_manager.h"
#include "platform/location.h"

#include <optional>
#include <string_view>

namespace platform {

// The program's own resources.
class Bundle {
public:
    virtual ~Bundle() = default;

    // The folder that holds the resources, or none (resourceURL).
    virtual std::optional<Location> resourceURL() = 0;

    // The resource "<name>.<extension>" at the top of that folder, when it exists there
    // (URLForResource:withExtension:).
    std::optional<Location> urlForResource(std::string_view name, std::string_view extension,
                                           FileManager& files);
};

} // namespace platform
