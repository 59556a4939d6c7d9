#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zarpel::bench {

// Prints this process's own peak resident memory ("VmHWM", in KiB) on standard output, for the
// benchmark that started it. Unlike the rusage of a child, it does not count the memory of the
// parent before the child's exec.
inline void printOwnPeakMemory()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return;
    }
    char line[256];
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            std::printf("peak-kib %ld\n", std::strtol(line + 6, nullptr, 10));
        }
    }
    std::fclose(status);
    std::fflush(stdout);
}

} // namespace zarpel::bench
