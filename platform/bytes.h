#pragma once

#include <cstddef>
#include <vector>

namespace zarpel::platform {

// The whole content of one file, held in memory. Equal when length and bytes are equal.
using Bytes = std::vector<std::byte>;

} // namespace zarpel::platform
