#pragma once

#include "engine/zarpel_setup.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <functional>
#include <string>

namespace zarpel::test_support {

// The shipped manifests' texts, and a manifest of some other add-in.
std::string shippedManifest(std::string_view fileName);
inline std::string zarpelManifest()
{
    return shippedManifest("zarpel.xml");
}
inline std::string presenterManifest()
{
    return shippedManifest("zarpel_presenter.xml");
}
std::string foreignManifest(std::string_view id = "11111111-2222-4333-8444-555555555555");

// A real temporary folder with a copy of the shipped resources in "resources" and the
// destination "Documents/wef" (not created).
struct EngineFolders {
    TempFolder temp;
    platform::Location resources;
    platform::Location destination;

    EngineFolders();
    std::filesystem::path destinationPath() const { return destination.path(); }
};

// PowerPoint is not running: what the install asks before it changes anything.
inline bool notRunning()
{
    return false;
}

// Runs `body` in a child process and answers how it ended: its exit code (99 when it threw), or
// -signal.
int inChild(const std::function<int()>& body);

} // namespace zarpel::test_support
