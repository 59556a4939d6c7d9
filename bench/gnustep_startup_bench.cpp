// The Mac program's start-up on GNUstep, from exec to the window's first frame, against a window
// of the same size and style that shows one label of text (bench/gnustep_label_probe.mm). Each
// pair runs alternately on one processor, under a virtual display server that this program starts
// on the same processor, with a home folder of their own (GNUstep keeps its defaults there).
#include "bench/bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int warmUps = 3;
constexpr int rounds = 21;

} // namespace

int main()
{
    namespace bench = zarpel::bench;
    namespace fs = std::filesystem;
    bench::pinToOneProcessor();
    const auto display = bench::VirtualDisplay::start();
    if (!display) {
        std::fprintf(stderr, "gnustep_startup_bench: Xvfb could not be started (package xvfb)\n");
        return 1;
    }
    std::string home = (fs::temp_directory_path() / "zarpel-gnustep-bench-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) {
        std::perror("gnustep_startup_bench: no home folder could be made");
        return 1;
    }
    const auto run = bench::alternateFirstFrames(warmUps, rounds, {ZARPEL_GNUSTEP_STARTUP_PROBE},
                                                 {ZARPEL_GNUSTEP_LABEL_PROBE}, {"HOME=" + home});
    std::error_code ignored;
    fs::remove_all(home, ignored);
    if (!run) {
        std::fprintf(stderr, "gnustep_startup_bench: a probe failed\n");
        return 1;
    }
    const std::string against = "one-label GNUstep window (GNUstep, xvfb)";
    bench::printFigure("start-up to first frame / " + against, run->figure, "<= 1.05");
    bench::printPeakMemory(against, run->measuredPeaks, run->referencePeaks);
    return 0;
}
