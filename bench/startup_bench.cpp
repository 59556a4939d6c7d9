// Start-up, from exec to the window's first frame, against a window of the same size that draws
// one label of text (the cost any window with text pays). The two run alternately on one
// processor, on the offscreen platform and, when there is a display, on xcb.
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

bool measure(const std::string& platform)
{
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=" + platform};
    bool failed = false;
    std::vector<long> setupPeaks;
    std::vector<long> labelPeaks;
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
        start(ZARPEL_MINIMAL_PROBE, nullptr);
    }
    const bench::Figure figure = bench::alternate(
        rounds, [&] { return start(ZARPEL_STARTUP_PROBE, &setupPeaks); },
        [&] { return start(ZARPEL_MINIMAL_PROBE, &labelPeaks); });
    if (failed) {
        std::fprintf(stderr, "startup_bench: a probe failed on the %s platform\n",
                     platform.c_str());
        return false;
    }
    bench::printFigure("start-up to first frame / one-label window (" + platform + ")", figure,
                       "<= 1.15");
    std::printf("  medians: %.1f ms against %.1f ms\n", figure.measured * 1e3,
                figure.reference * 1e3);
    std::printf("peak memory at the first frame / one-label window (%s): %.3f (%.0f KiB against "
                "%.0f KiB; goal none)\n",
                platform.c_str(), median(setupPeaks) / median(labelPeaks), median(setupPeaks),
                median(labelPeaks));
    return true;
}

} // namespace

int main()
{
    bench::pinToOneProcessor();
    bool ok = measure("offscreen");
    if (const char* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0') {
        ok = measure("xcb") && ok;
    } else {
        std::printf("(no display: the xcb figure needs one, as under xvfb-run)\n");
    }
    return ok ? 0 : 1;
}
