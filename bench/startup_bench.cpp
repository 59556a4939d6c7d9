// Start-up, from exec to the window's first frame, against a yardstick: the window's own content
// built the plainest way (bench/plain_window_probe.cpp), and for reference a window of the same
// size that draws one label of text (the cost any window with text pays). Each pair runs
// alternately on one processor, on the offscreen platform and on xcb, under a virtual display
// server that this program starts on the same processor.
#include "bench/bench_support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace zarpel {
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

// A virtual display server (Xvfb) for the xcb figures, started from this process so that it runs
// on the same processor as the probes; stopped when this ends.
class VirtualDisplay {
public:
    static std::optional<VirtualDisplay> start()
    {
        int answer[2];
        if (::pipe(answer) != 0) {
            return std::nullopt;
        }
        const std::string fd = std::to_string(answer[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, answer[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t server = 0;
        const int spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr,
                                         const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(answer[1]);
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (spawned == 0 && ::read(answer[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(answer[0]);
        if (spawned != 0) {
            return std::nullopt;
        }
        VirtualDisplay display(server);
        if (number.empty()) {
            return std::nullopt;
        }
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return display;
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    VirtualDisplay(VirtualDisplay&& other) noexcept
        : server_(std::exchange(other.server_, 0))
    {
    }
    VirtualDisplay& operator=(VirtualDisplay&&) = delete;
    ~VirtualDisplay()
    {
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }

private:
    explicit VirtualDisplay(pid_t server)
        : server_(server)
    {
    }
    pid_t server_;
};

} // namespace
} // namespace zarpel

int main()
{
    using namespace zarpel;
    bench::pinToOneProcessor();
    bool ok = measureOn("offscreen");
    const auto display = VirtualDisplay::start();
    if (!display) {
        std::fprintf(stderr, "startup_bench: Xvfb could not be started for the xcb figures "
                             "(package xvfb)\n");
        return 1;
    }
    ok = measureOn("xcb") && ok;
    return ok ? 0 : 1;
}
