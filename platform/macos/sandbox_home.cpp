#include "platform/macos/sandbox_home.h"

#include <string_view>

namespace zarpel::platform {
namespace {

bool isAbsolute(const char* path)
{
    return path != nullptr && path[0] == '/';
}

// Whether home is a folder inside account's Library/Containers.
bool isAppContainer(std::string_view home, std::string_view account)
{
    while (account.size() > 1 && account.back() == '/') {
        account.remove_suffix(1);
    }
    const std::string containers = std::string(account) + "/Library/Containers/";
    return home.starts_with(containers) && home.size() > containers.size();
}

} // namespace

std::string homeOutsideSandbox(const char* environmentHome, const char* accountHome)
{
    if (isAbsolute(environmentHome)) {
        if (isAbsolute(accountHome) && isAppContainer(environmentHome, accountHome)) {
            return accountHome;
        }
        return environmentHome;
    }
    return isAbsolute(accountHome) ? accountHome : "/";
}

} // namespace zarpel::platform
