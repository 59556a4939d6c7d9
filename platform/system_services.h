#pragma once

#include "platform/services.h"

#include <memory>

namespace zarpel::platform {

// The real services of the system the program is built for, owned together for the life of the
// program. Each system's folder assembles them once, in makeSystemServices (platform/qt/ for the
// Linux program, platform/macos/ for the Mac one, platform/gnustep/ for the Mac program on
// GNUstep); the build links the one for the program at hand.
class SystemServices {
public:
    SystemServices(std::unique_ptr<FileManager> fileManager, std::unique_ptr<Workspace> workspace,
                   std::unique_ptr<Bundle> mainBundle, std::unique_ptr<FolderPanel> folderPanel)
        : fileManager_(std::move(fileManager))
        , workspace_(std::move(workspace))
        , mainBundle_(std::move(mainBundle))
        , folderPanel_(std::move(folderPanel))
    {
    }

    Services services() const { return {*workspace_, *mainBundle_, *fileManager_, *folderPanel_}; }

private:
    std::unique_ptr<FileManager> fileManager_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<Bundle> mainBundle_;
    std::unique_ptr<FolderPanel> folderPanel_;
};

SystemServices makeSystemServices();

} // namespace zarpel::platform
