// Start-up, from process start to the window shown (offscreen), against a minimal Qt program
// that shows one empty window of the same size.
#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

const std::vector<std::string> offscreen{"QT_QPA_PLATFORM=offscreen"};

void startOnce(benchmark::State& state, const char* program)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (bench::peakMemoryOf({program}, offscreen) < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_StartSetup(benchmark::State& state)
{
    startOnce(state, ZARPEL_STARTUP_PROBE);
}
void BM_StartMinimalWindow(benchmark::State& state)
{
    startOnce(state, ZARPEL_MINIMAL_PROBE);
}

BENCHMARK(BM_StartSetup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartMinimalWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

long medianPeak(const char* program)
{
    std::vector<long> peaks;
    peaks.reserve(7);
    for (int i = 0; i < 7; ++i) {
        peaks.push_back(bench::peakMemoryOf({program}, offscreen));
    }
    std::sort(peaks.begin(), peaks.end());
    return peaks[peaks.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const auto t = bench::runBenchmarks(argc, argv);
    bench::printRatio(t, "start-up / minimal Qt window", "BM_StartSetup/min_time:2.000/manual_time",
                      "BM_StartMinimalWindow/min_time:2.000/manual_time", "<= 1.25");
    const long setup = medianPeak(ZARPEL_STARTUP_PROBE);
    const long minimal = medianPeak(ZARPEL_MINIMAL_PROBE);
    std::printf("peak memory at start-up: %ld KiB, minimal window %ld KiB: %.3f (goal <= 1.2)\n",
                setup, minimal, static_cast<double>(setup) / static_cast<double>(minimal));
    return 0;
}
