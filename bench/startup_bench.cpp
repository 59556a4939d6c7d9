// Start-up, from exec to the window's first frame, against a yardstick: the window's own content
// built the plainest way (bench/plain_window_probe.cpp), and for reference a window of the same
// size that draws one label of text (the cost any window with text pays). Each pair runs
// alternately on one processor, on the offscreen platform and, when there is a display, on xcb.
#include "bench/bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int warmUps = 3;
constexpr int rounds = 21;

double median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

struct Yardstick {
    const char* program;
    const char* name;
    const char* goal;
};

bool measure(const std::string& platform, const Yardstick& yardstick)
{
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=" + platform};
    bool failed = false;
    std::vector<long> setupPeaks;
    std::vector<long> yardstickPeaks;
    const auto start = [&](const char* program, std::vector<long>* peaks) {
        const auto run = bench::runToFirstFrame({program}, environment);
        if (!run) {
            failed = true;
            return 1.0;
        }
        if (peaks != nullptr) {
            peaks->push_back(run->peakKiB);
        }
        return run->seconds;
    };
    for (int i = 0; i < warmUps; ++i) {
        start(ZARPEL_STARTUP_PROBE, nullptr);
        start(yardstick.program, nullptr);
    }
    const bench::Figure figure = bench::alternate(
        rounds, [&] { return start(ZARPEL_STARTUP_PROBE, &setupPeaks); },
        [&] { return start(yardstick.program, &yardstickPeaks); });
    if (failed) {
        std::fprintf(stderr, "startup_bench: a probe failed on the %s platform\n",
                     platform.c_str());
        return false;
    }
    const std::string against = std::string(yardstick.name) + " (" + platform + ")";
    bench::printFigure("start-up to first frame / " + against, figure, yardstick.goal);
    std::printf("peak memory at the first frame / %s: %.3f (%.0f KiB against %.0f KiB; goal "
                "none)\n",
                against.c_str(), median(setupPeaks) / median(yardstickPeaks), median(setupPeaks),
                median(yardstickPeaks));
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

int main()
{
    bench::pinToOneProcessor();
    bool ok = measureOn("offscreen");
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        ok = measureOn("xcb") && ok;
    } else {
        std::printf("(no display: the xcb figure needs one, as under xvfb-run)\n");
    }
    return ok ? 0 : 1;
}
