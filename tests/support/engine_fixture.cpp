#include "tests/support/engine_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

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

int inChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace zarpel::test_support
