#pragma once

#include <utility>
#include <vector>

namespace zarpel::test_support {

// Makes this process's calls of the given system calls (SYS_ numbers) fail with the given
// errors from then on, as the filter of a container runtime or sandbox does (seccomp, Linux);
// answers whether the filter was set. For a child process: it cannot be taken back.
bool refuse(const std::vector<std::pair<long, int>>& refusals);

} // namespace zarpel::test_support
