#pragma once

#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/folder_panel.h"
#include "platform/workspace.h"

namespace zarpel::platform {

// The platform services that the window and the setup flow use, handed in by the entry point
// (and by tests, with stand-ins where the real thing cannot show a fault).
struct Services {
    Workspace& workspace;
    Bundle& mainBundle;
    FileManager& fileManager;
    FolderPanel& folderPanel;
};

} // namespace zarpel::platform
