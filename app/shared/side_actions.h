#pragma once

#include "platform/bundle.h"
#include "platform/bytes.h"
#include "platform/file_manager.h"
#include "platform/workspace.h"

#include <optional>

// What both windows do beside the setup run, over the platform's interfaces only.
namespace zarpel {

// "Open PowerPoint": starts PowerPoint when it is installed (a running one comes to the front);
// nothing is shown either way.
void openPowerPoint(platform::Workspace& workspace);
// "Setup help": opens the help page in the default browser.
void openHelp(platform::Workspace& workspace);
// The window's picture, exchange.png from the resources, read through the file manager like
// every other file; none when it is missing or cannot be read.
std::optional<platform::Bytes> pictureBytes(platform::Bundle& bundle, platform::FileManager& files);

} // namespace zarpel
