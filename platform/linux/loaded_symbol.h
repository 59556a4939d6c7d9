#pragma once

#include <dlfcn.h>

namespace zarpel::platform {

// Looks up `name` in a library opened with dlopen, typed as the function it names; false when
// the library has no such symbol. For libraries loaded when first used, not at start.
template <typename Function> bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

} // namespace zarpel::platform
