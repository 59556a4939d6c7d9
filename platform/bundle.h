#pragma once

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

    // The resource "<name>.<extension>" at the top of that folder, when it exists
    // (URLForResource:withExtension:).
    std::optional<Location> urlForResource(std::string_view name, std::string_view extension);
};

// The resources beside the running executable: "resources" next to it (the build tree), or
// "../share/zarpel-setup/resources" (after installation).
class MainBundle final : public Bundle {
public:
    std::optional<Location> resourceURL() override;
};

} // namespace platform
