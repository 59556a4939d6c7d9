#pragma once

#include "platform/access_grants.h"
#include "platform/bundle.h"
#include "platform/file_manager.h"
#include "platform/open_panel.h"
#include "platform/workspace.h"

#include <functional>
#include <memory>

namespace platform {

// The platform services that the window and the setup flow use, handed in by the entry point
// (and by tests, with stand-ins where the real thing cannot show a fault).
struct Services {
    Workspace& workspace;
    Bundle& mainBundle;
    FileManager& fileManager;
    AccessGrants& accessGrants;
    // Makes a fresh open panel for each question.
    std::function<std::unique_ptr<OpenPanel>()> makeOpenPanel;
};

} // namespace platform
