// libFuzzer target for manifestID: for every input, the call returns an identifier or throws
// the one failure, and the same bytes always give the same answer; and the survey's parser,
// stopping once the entry can be none of the identifiers it wants and fed in steps as a file is
// read, gives the full parse's answer. Anything else escaping is a crash that the fuzzer reports.
#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace zarpel {
namespace {

constexpr std::string_view unreadable =
    "An add-in setup file could not be read. Please download Zarpel setup again.";

std::optional<std::string> answer(const platform::Bytes& bytes)
{
    try {
        return ZarpelSetup::manifestID(bytes);
    } catch (const SetupFailure& failure) {
        if (failure.message() != unreadable) {
            std::abort();
        }
        return std::nullopt;
    }
}

// Which of the wanted identifiers the bytes are, or "none", as the survey asks.
std::string surveyed(const platform::Bytes& bytes, std::span<const std::string_view> wanted,
                     std::size_t step)
{
    ZarpelSetup::detail::ManifestParser parser(wanted);
    std::size_t at = 0;
    for (bool going = true; going;) {
        const std::size_t length = std::min(step, bytes.size() - at);
        const auto room = parser.buffer();
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), length, room.begin());
        at += length;
        going = parser.received(length, at == bytes.size()) && at < bytes.size();
    }
    try {
        const std::string id = parser.identifier();
        return std::find(wanted.begin(), wanted.end(), id) != wanted.end() ? id : "none";
    } catch (const SetupFailure&) {
        return "none";
    }
}

// The identifiers wanted are the full parse's own where it may be one (lower-case ASCII without
// white space), the same with its last character changed, and the components'.
void checkEarlyStop(const platform::Bytes& bytes, const std::optional<std::string>& full)
{
    std::string own = full.value_or("");
    if (!std::all_of(own.begin(), own.end(),
                     [](char c) { return c > ' ' && c < 0x7f && !(c >= 'A' && c <= 'Z'); })) {
        own.clear();
    }
    std::string near = own;
    if (!near.empty()) {
        near.back() = near.back() == '0' ? '1' : '0';
    }
    const std::size_t step = bytes.empty() ? 1 : 1 + std::to_integer<std::size_t>(bytes[0]) % 64;
    for (const std::array<std::string_view, 2>& wanted :
         {std::array<std::string_view, 2>{own, near},
          std::array<std::string_view, 2>{near, ZarpelSetup::components[0].second},
          ZarpelSetup::detail::componentIdentifiers}) {
        const std::string expected =
            full && std::find(wanted.begin(), wanted.end(), *full) != wanted.end() ? *full : "none";
        if (surveyed(bytes, wanted, step) != expected) {
            std::abort();
        }
    }
}

} // namespace
} // namespace zarpel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zarpel;
    const auto* begin = reinterpret_cast<const std::byte*>(data);
    const platform::Bytes bytes(begin, begin + size);
    const auto full = answer(bytes);
    if (full != answer(bytes)) {
        std::abort();
    }
    checkEarlyStop(bytes, full);
    return 0;
}
