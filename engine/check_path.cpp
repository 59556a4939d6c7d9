#include "engine/redirection.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/file_error.h"
#include "settings.h"

namespace zarpel::ZarpelSetup {
namespace {

bool isSymbolicLink(const platform::Location& item, platform::FileManager& files)
{
    try {
        return files.itemType(item) == platform::FileType::symbolicLink;
    } catch (const platform::FileError&) {
        // Unreadable attributes (no such item, no permission) count as no link.
        return false;
    }
}

} // namespace

void detail::failRedirected()
{
    throw SetupFailure("The PowerPoint setup folder is redirected. Contact " +
                       std::string(settings::supportAddress) +
                       " so we can preserve your existing setup.");
}

void checkPath(const platform::Location& location, platform::FileManager& files)
{
    for (auto item = location.standardized(); !item.isRoot(); item = item.parent()) {
        if (isSymbolicLink(item, files)) {
            detail::failRedirected();
        }
    }
}

} // namespace zarpel::ZarpelSetup
