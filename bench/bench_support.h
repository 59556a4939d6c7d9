#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// The real-world manifests beside the project, or an empty list when they are not there.
std::vector<std::filesystem::path> corpusFiles();
std::string readFile(const std::filesystem::path& file);

// Seconds per iteration of every benchmark that ran, by name.
using Timings = std::map<std::string, double>;

// Runs the registered benchmarks with the console's report, then returns their timings for
// the caller's ratios.
Timings runBenchmarks(int argc, char** argv);

// Prints "label: ratio (goal)" on a line of its own, the ratio being the time of benchmark
// `measured` over that of `reference`; nothing when either did not run.
void printRatio(const Timings& timings, const std::string& label, const std::string& measured,
                const std::string& reference, const std::string& goal);

// Runs a program to its end and returns the peak resident memory in KiB that it reported with
// printOwnPeakMemory() (0 when it reported none), or -1 when it failed.
long peakMemoryOf(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment = {});

} // namespace bench
