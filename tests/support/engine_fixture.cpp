#include "tests/support/engine_fixture.h"

namespace zarpel::test_support {

std::string shippedManifest(std::string_view fileName)
{
    return readText(std::filesystem::path(ZARPEL_RESOURCES_DIR) / fileName);
}

std::string foreignManifest(std::string_view id)
{
    return "<?xml version=\"1.0\"?><OfficeApp><Id>" + std::string(id) + "</Id></OfficeApp>";
}

EngineFolders::EngineFolders()
    : resources(temp.makeFolder("resources"))
    , destination(temp.location("Documents/wef"))
{
    for (const auto& [fileName, identifier] : ZarpelSetup::components) {
        temp.write("resources/" + std::string(fileName), shippedManifest(fileName));
    }
}

} // namespace zarpel::test_support
