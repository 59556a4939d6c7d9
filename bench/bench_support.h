#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// The real-world manifests beside the project, or an empty list when they are not there.
std::vector<std::filesystem::path> corpusFiles();
std::string readFile(const std::filesystem::path& file);

// Runs a program to its end and returns the peak resident memory in KiB that it reported with
// printOwnPeakMemory() (0 when it reported none), or -1 when it failed.
long peakMemoryOf(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment = {});

// A probe's run to its window's first frame (bench/first_frame.h): the time from just before it
// was started to that frame, and its peak memory then. None when it failed.
struct FirstFrame {
    double seconds = 0;
    long peakKiB = 0;
};
std::optional<FirstFrame> runToFirstFrame(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& extraEnvironment = {});

// A figure from paired samples: the ratio of the medians of `measured` and `reference`, and the
// spread of the ratios of the pairs (their lower and upper quartile).
struct Figure {
    double ratio = 0;
    double low = 0;
    double high = 0;
    int pairs = 0;
    // The medians themselves, in seconds.
    double measured = 0;
    double reference = 0;
};
// Times both `rounds` times, alternately and in alternating order, so that a change in the
// machine's load falls on both alike. Each function answers the seconds of one run.
Figure alternate(int rounds, const std::function<double()>& measured,
                 const std::function<double()>& reference);
// "label: ratio (spread low to high over n pairs; goal ...)".
void printFigure(const std::string& label, const Figure& figure, const std::string& goal);

// Keeps this process and everything it starts on one processor, for steadier timings.
void pinToOneProcessor();

} // namespace bench
