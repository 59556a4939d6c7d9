#pragma once

#include <vector>

namespace zarpel::platform {

// Brings the topmost window that one of these processes shows on the X display (DISPLAY) to the
// front and gives it the keyboard: through the window manager's _NET_ACTIVE_WINDOW where one
// runs, else by raising it and setting the input focus, which is what a window manager would do.
// Windows are known by their _NET_WM_PID. Without an X display, or without such a window (a
// Wayland-only application), nothing happens. The X client library is loaded when first asked
// for, as GIO is.
void bringToFront(const std::vector<int>& processes);

} // namespace zarpel::platform
