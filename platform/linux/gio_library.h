#pragma once

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace zarpel::platform {

// GIO's functions that the workspace uses, loaded when first asked for. GIO and the libraries it
// brings (GObject, libmount, libselinux, ...) would otherwise cost every start of the program
// about a millisecond and a half, for work that comes after the window is shown. GLib itself is
// loaded with Qt already and is linked as usual.
struct GioFunctions {
    decltype(&g_desktop_app_info_new) desktopAppInfoNew;
    decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoNewFromFilename;
    decltype(&g_desktop_app_info_get_filename) desktopAppInfoGetFilename;
    decltype(&g_desktop_app_info_get_string) desktopAppInfoGetString;
    decltype(&g_app_info_get_commandline) appInfoGetCommandline;
    decltype(&g_app_info_launch) appInfoLaunch;
    decltype(&g_app_info_launch_default_for_uri) appInfoLaunchDefaultForUri;
    decltype(&g_object_unref) objectUnref;
};

// GIO's functions, loaded on the first call; none when GIO cannot be loaded, in which case the
// workspace knows no application and opens nothing.
const GioFunctions* gio();

} // namespace zarpel::platform
