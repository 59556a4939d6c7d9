#include "tests/appkit/thrown.h"

#include <exception>

namespace zarpel::test_support {

std::optional<std::string> thrownBy(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "something else";
    }
    return std::nullopt;
}

} // namespace zarpel::test_support
