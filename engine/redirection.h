#pragma once

namespace zarpel::ZarpelSetup::detail {

// Throws the failure of a redirected setup folder, as checkPath() does.
[[noreturn]] void failRedirected();

} // namespace zarpel::ZarpelSetup::detail
