// Start-up, from exec to the window's first frame, against a yardstick: the window's own content
// built the plainest way (bench/plain_window_probe.cpp), and for reference a window of the same
// size that draws one label of text (the cost any window with text pays). Each pair runs
// alternately on one processor, on the offscreen platform and on xcb, under a virtual display
// server that this program starts on the same processor.
#include "bench/bench_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zarpel {
namespace {

constexpr int warmUps = 3;
constexpr int rounds = 21;

struct Yardstick {
    const char* program;
    const char* name;
    const char* goal;
};

bool measure(const std::string& platform, const Yardstick& yardstick)
{
    const auto run =
        bench::alternateFirstFrames(warmUps, rounds, {ZARPEL_STARTUP_PROBE}, {yardstick.program},
                                    {"QT_QPA_PLATFORM=" + platform});
    if (!run) {
        std::fprintf(stderr, "startup_bench: a probe failed on the %s platform\n",
                     platform.c_str());
        return false;
    }
    const std::string against = std::string(yardstick.name) + " (" + platform + ")";
    bench::printFigure("start-up to first frame / " + against, run->figure, yardstick.goal);
    bench::printPeakMemory(against, run->measuredPeaks, run->referencePeaks);
    return true;
}

bool measureOn(const std::string& platform)
{
    const bool plain =
        measure(platform, {ZARPEL_PLAIN_PROBE, "the same window built plainly", "<= 1.05"});
    const bool label =
        measure(platform, {ZARPEL_MINIMAL_PROBE, "one-label window", "none, for reference"});
    return plain && label;
}

} // namespace
} // namespace zarpel

int main()
{
    using namespace zarpel;
    bench::pinToOneProcessor();
    bool ok = measureOn("offscreen");
    // Started from here, so that it runs on the same processor as the probes.
    const auto display = bench::VirtualDisplay::start();
    if (!display) {
        std::fprintf(stderr, "startup_bench: Xvfb could not be started for the xcb figures "
                             "(package xvfb)\n");
        return 1;
    }
    ok = measureOn("xcb") && ok;
    return ok ? 0 : 1;
}
