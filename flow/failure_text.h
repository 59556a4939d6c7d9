#pragma once

#include <exception>
#include <string>

namespace zarpel {

// The user-facing description of a failure: the engine's own and the file layer's sentences as
// they are, anything else (out of memory, a library's error) as a plain sentence of ours, never
// a type name or a library's text. The one place where a failure becomes words in the window.
std::string failureText(const std::exception_ptr& failure);

// The status text of a failed run: the failure's description, then a line with the support
// address.
std::string failureStatus(const std::exception_ptr& failure);

} // namespace zarpel
