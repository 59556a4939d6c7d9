#pragma once

namespace ZarpelSetup::detail {

// Throws the failure of a redirected setup folder, as checkPath() does.
[[noreturn]] void failRedirected();

} // namespace ZarpelSetup::detail
