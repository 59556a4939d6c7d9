#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace zarpel::bench {

// The folder of the real-world manifests: ZARPEL_CORPUS_DIR from the environment, else the one
// the build was configured with (beside the project).
std::filesystem::path corpusFolder();
// Its manifests, or an empty list (saying where it looked) when they are not there.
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

// A figure from paired samples: the median of the pairs' ratios of `measured` to `reference`,
// with their lower and upper quartile.
struct Figure {
    double ratio = 0;
    double low = 0;
    double high = 0;
    int pairs = 0;
    // The medians of each side's own times, in seconds.
    double measured = 0;
    double reference = 0;
};
// Times both `rounds` times, alternately and in alternating order, so that a change in the
// machine's load falls on both alike. Each function answers the seconds of one run.
Figure alternate(int rounds, const std::function<double()>& measured,
                 const std::function<double()>& reference);
// "label: ratio (quartiles low to high over n pairs; medians a against b; goal ...)".
void printFigure(const std::string& label, const Figure& figure, const std::string& goal);
// "1.23 s", "456 ms" or "7.8 ms".
std::string duration(double seconds);

// Keeps this process and everything it starts on one processor, for steadier timings: of those
// it may use, the idlest at this moment. Answers that processor, or -1 when none was pinned.
int pinToOneProcessor();

} // namespace zarpel::bench
