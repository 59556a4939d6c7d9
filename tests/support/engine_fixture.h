#pragma once

#include "engine/zarpel_setup.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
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

} // namespace zarpel::test_support
