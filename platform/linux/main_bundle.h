#pragma once

#include "platform/bundle.h"
#include "platform/file_manager.h"

namespace zarpel::platform {

// The resources beside the running executable: "resources" next to it (the build tree), or
// "../share/zarpel-setup/resources" (after installation).
class MainBundle final : public Bundle {
public:
    explicit MainBundle(FileManager& files)
        : files_(files)
    {
    }

    std::optional<Location> resourceFolder() override;

private:
    FileManager& files_;
};

} // namespace zarpel::platform
