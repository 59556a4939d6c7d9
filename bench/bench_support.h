#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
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
// Start-up pairs: each program run to its window's first frame, `warmUps` times each unmeasured,
// then alternately `rounds` times (alternate). Beside the figure, each side's peak memory at
// its first frames. None when a run failed.
struct FirstFrames {
    Figure figure;
    std::vector<long> measuredPeaks;
    std::vector<long> referencePeaks;
};
std::optional<FirstFrames> alternateFirstFrames(int warmUps, int rounds,
                                                const std::vector<std::string>& measured,
                                                const std::vector<std::string>& reference,
                                                const std::vector<std::string>& environment);
// "label: ratio (quartiles low to high over n pairs; medians a against b; goal ...)".
void printFigure(const std::string& label, const Figure& figure, const std::string& goal);
// "1.23 s", "456 ms" or "7.8 ms".
std::string duration(double seconds);
// "peak memory at the first frame / against: ratio (a KiB against b KiB; goal none)", from the
// medians of each side's peaks.
void printPeakMemory(const std::string& against, std::vector<long> measured,
                     std::vector<long> reference);

// Keeps this process and everything it starts on one processor, for steadier timings: of those
// it may use, the idlest at this moment. Answers that processor, or -1 when none was pinned.
int pinToOneProcessor();

// A virtual display server (Xvfb) started from this process, so that it runs on the processor
// this process is pinned to, with DISPLAY set to it for what this process starts; stopped when
// this ends.
class VirtualDisplay {
public:
    // None when Xvfb could not be started or named no display.
    static std::optional<VirtualDisplay> start();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    VirtualDisplay(VirtualDisplay&& other) noexcept;
    VirtualDisplay& operator=(VirtualDisplay&&) = delete;
    ~VirtualDisplay();

private:
    explicit VirtualDisplay(pid_t server);
    pid_t server_;
};

} // namespace zarpel::bench
