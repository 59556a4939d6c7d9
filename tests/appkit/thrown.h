#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zarpel::test_support {

// What `run` threw: a std::exception's what(), "something else" for anything else, none when it
// returned. Plain C++, because under GNUstep's runtime no catch clause of Objective-C++ (a test's
// body included) catches a C++ exception.
std::optional<std::string> thrownBy(const std::function<void()>& run);

} // namespace zarpel::test_support
