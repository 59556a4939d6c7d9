#pragma once

#include "platform/bundle.h"

namespace platform {

// The app bundle's Contents/Resources folder (NSBundle's main bundle).
class MacMainBundle final : public Bundle {
public:
    std::optional<Location> resourceURL() override;
};

} // namespace platform
