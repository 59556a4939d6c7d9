#pragma once

#include <string>
#include <string_view>

// The two text operations the manifest identifier needs, over UTF-8. ICU implements them on
// Linux (platform/icu/), the Mac's own on macOS (platform/macos/), each with the system's own
// Unicode tables. Text that is not UTF-8 throws std::invalid_argument.
namespace zarpel::platform::text {

// Removes from both ends every white-space and line-break character: Unicode general
// category Z, U+0009 to U+000D and U+0085.
std::string trimmingWhiteSpace(std::string_view text);

// The Unicode default (full) lower-case mapping, the same whatever the user's language:
// "İ" becomes "i" followed by U+0307, and a final capital sigma the final small sigma.
std::string lowercased(std::string_view text);

} // namespace zarpel::platform::text
