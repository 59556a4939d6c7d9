#include "platform/linux/main_bundle.h"

#include <climits>
#include <unistd.h>

namespace zarpel::platform {
namespace {

// The running program's own path, as the kernel reports it.
std::optional<Location> executable()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    return Location(std::string_view(path, static_cast<std::size_t>(length)));
}

} // namespace

std::optional<Location> MainBundle::resourceFolder()
{
    const auto program = executable();
    if (!program) {
        return std::nullopt;
    }
    const Location folder = program->parent();
    for (const auto* relative : {"resources", "../share/zarpel-setup/resources"}) {
        const Location candidate = folder.appending(relative, true).standardized();
        if (files_.exists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace zarpel::platform
