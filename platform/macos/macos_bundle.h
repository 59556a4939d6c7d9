#pragma once

#include "platform/bundle.h"

namespace zarpel::platform {

// The app bundle's Contents/Resources folder.
class MacMainBundle final : public Bundle {
public:
    // NSBundle's mainBundle, its resourceURL.
    std::optional<Location> resourceFolder() override;
};

} // namespace zarpel::platform
