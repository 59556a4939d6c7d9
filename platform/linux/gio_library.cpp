#include "platform/linux/gio_library.h"

#include "platform/linux/loaded_symbol.h"

#include <dlfcn.h>
#include <optional>

namespace zarpel::platform {
namespace {

std::optional<GioFunctions> load()
{
    // Never unloaded: GIO keeps threads and type registrations of its own.
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    GioFunctions f{};
    const bool all =
        resolve(library, "g_desktop_app_info_new", f.desktopAppInfoNew) &&
        resolve(library, "g_desktop_app_info_new_from_filename", f.desktopAppInfoNewFromFilename) &&
        resolve(library, "g_desktop_app_info_get_filename", f.desktopAppInfoGetFilename) &&
        resolve(library, "g_desktop_app_info_get_string", f.desktopAppInfoGetString) &&
        resolve(library, "g_app_info_get_commandline", f.appInfoGetCommandline) &&
        resolve(library, "g_app_info_launch", f.appInfoLaunch) &&
        resolve(library, "g_app_info_launch_default_for_uri", f.appInfoLaunchDefaultForUri) &&
        resolve(library, "g_object_unref", f.objectUnref);
    if (!all) {
        return std::nullopt;
    }
    return f;
}

} // namespace

const GioFunctions* gio()
{
    static const std::optional<GioFunctions> functions = load();
    return functions ? &*functions : nullptr;
}

} // namespace zarpel::platform
