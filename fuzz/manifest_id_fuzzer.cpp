// libFuzzer target for manifestID: for every input, the call returns an identifier or throws
// the one failure, and the same bytes always give the same answer. Anything else escaping is a
// crash that the fuzzer reports.
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"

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

} // namespace
} // namespace zarpel

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zarpel;
    const auto* begin = reinterpret_cast<const std::byte*>(data);
    const platform::Bytes bytes(begin, begin + size);
    if (answer(bytes) != answer(bytes)) {
        std::abort();
    }
    return 0;
}
