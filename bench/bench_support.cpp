#include "bench/bench_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace zarpel::bench {

namespace fs = std::filesystem;

fs::path corpusFolder()
{
    const char* chosen = std::getenv("ZARPEL_CORPUS_DIR");
    return chosen != nullptr ? chosen : ZARPEL_CORPUS_DIR;
}

std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    const fs::path folder = corpusFolder() / "manifests";
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files.push_back(entry.path());
        }
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "No manifest corpus in %s; set ZARPEL_CORPUS_DIR to a copy of the corpus.\n",
                     folder.c_str());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string readFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

namespace {

struct ProbeOutput {
    std::chrono::steady_clock::time_point started;
    std::string text;
};

// Runs a program to its end; its standard output, or none when it could not run or failed.
std::optional<ProbeOutput> runProbe(const std::vector<std::string>& arguments,
                                    const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment = extraEnvironment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (const auto& variable : environment) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);

    int output[2];
    if (::pipe(output) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    // What the probes say on their error output (Qt's platform notes) is no figure.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ProbeOutput result{std::chrono::steady_clock::now(), {}};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof(buffer))) > 0;) {
        result.text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    if (spawned != 0) {
        return std::nullopt;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return result;
}

long numberAfter(const std::string& text, const char* key)
{
    const auto at = text.rfind(key);
    return at == std::string::npos ? 0
                                   : std::strtol(text.c_str() + at + std::strlen(key), nullptr, 10);
}

double quartile(std::vector<double> values, double which)
{
    std::sort(values.begin(), values.end());
    const double at = which * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

} // namespace

long peakMemoryOf(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extraEnvironment)
{
    const auto run = runProbe(arguments, extraEnvironment);
    return run ? numberAfter(run->text, "peak-kib ") : -1;
}

std::optional<FirstFrame> runToFirstFrame(const std::vector<std::string>& arguments,
                                          const std::vector<std::string>& extraEnvironment)
{
    const auto run = runProbe(arguments, extraEnvironment);
    if (!run || run->text.find("first-frame-ns ") == std::string::npos) {
        return std::nullopt;
    }
    const auto frame = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(
        std::strtoll(run->text.c_str() + run->text.rfind("first-frame-ns ") + 15, nullptr, 10)));
    return FirstFrame{std::chrono::duration<double>(frame - run->started).count(),
                      numberAfter(run->text, "peak-kib ")};
}

Figure alternate(int rounds, const std::function<double()>& measured,
                 const std::function<double()>& reference)
{
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        const bool measuredFirst = round % 2 == 0;
        const double first = measuredFirst ? measured() : reference();
        const double second = measuredFirst ? reference() : measured();
        a.push_back(measuredFirst ? first : second);
        b.push_back(measuredFirst ? second : first);
        ratios.push_back(a.back() / b.back());
    }
    return {quartile(ratios, 0.5), quartile(ratios, 0.25), quartile(ratios, 0.75), rounds,
            quartile(a, 0.5),      quartile(b, 0.5)};
}

std::optional<FirstFrames> alternateFirstFrames(int warmUps, int rounds,
                                                const std::vector<std::string>& measured,
                                                const std::vector<std::string>& reference,
                                                const std::vector<std::string>& environment)
{
    bool failed = false;
    FirstFrames result;
    const auto start = [&](const std::vector<std::string>& program, std::vector<long>* peaks) {
        const auto run = runToFirstFrame(program, environment);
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
        start(measured, nullptr);
        start(reference, nullptr);
    }
    result.figure = alternate(
        rounds, [&] { return start(measured, &result.measuredPeaks); },
        [&] { return start(reference, &result.referencePeaks); });
    if (failed) {
        return std::nullopt;
    }
    return result;
}

void printFigure(const std::string& label, const Figure& figure, const std::string& goal)
{
    std::printf("%s: %.3f (quartiles %.3f to %.3f over %d pairs; medians %s against %s; goal %s)\n",
                label.c_str(), figure.ratio, figure.low, figure.high, figure.pairs,
                duration(figure.measured).c_str(), duration(figure.reference).c_str(),
                goal.c_str());
    std::fflush(stdout);
}

std::string duration(double seconds)
{
    char text[32];
    if (seconds >= 1) {
        std::snprintf(text, sizeof(text), "%.2f s", seconds);
    } else if (seconds >= 0.1) {
        std::snprintf(text, sizeof(text), "%.0f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof(text), "%.1f ms", seconds * 1e3);
    }
    return text;
}

namespace {

double median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return static_cast<double>(values[values.size() / 2]);
}

} // namespace

void printPeakMemory(const std::string& against, std::vector<long> measured,
                     std::vector<long> reference)
{
    const double a = median(std::move(measured));
    const double b = median(std::move(reference));
    std::printf("peak memory at the first frame / %s: %.3f (%.0f KiB against %.0f KiB; goal "
                "none)\n",
                against.c_str(), a / b, a, b);
    std::fflush(stdout);
}

namespace {

// Each processor's idle and total time so far, from /proc/stat ("cpuN user nice system idle
// iowait irq softirq steal ..."), by processor number.
std::map<int, std::pair<long long, long long>> processorTimes()
{
    std::map<int, std::pair<long long, long long>> times;
    std::ifstream stat("/proc/stat");
    std::string name;
    while (stat >> name) {
        std::string rest;
        std::getline(stat, rest);
        if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0) {
            continue;
        }
        std::istringstream fields(rest);
        long long total = 0;
        long long idle = 0;
        long long value = 0;
        for (int field = 0; fields >> value && field < 8; ++field) {
            total += value;
            if (field == 3 || field == 4) {
                idle += value;
            }
        }
        times[std::stoi(name.substr(3))] = {idle, total};
    }
    return times;
}

} // namespace

int pinToOneProcessor()
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return -1;
    }
    // Of the processors this process may use, the one idlest over a short look now: a busy
    // one, or one that another run has already taken, would slow one side of a pair.
    const auto before = processorTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const auto after = processorTimes();
    int chosen = -1;
    double idlest = -1;
    for (const auto& [cpu, times] : after) {
        const auto earlier = before.find(cpu);
        if (cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed) || earlier == before.end()) {
            continue;
        }
        const auto total = static_cast<double>(times.second - earlier->second.second);
        const auto idleTime = static_cast<double>(times.first - earlier->second.first);
        const double idle = total > 0 ? idleTime / total : 0;
        if (idle > idlest) {
            idlest = idle;
            chosen = cpu;
        }
    }
    if (chosen < 0) {
        std::printf("(not pinned: /proc/stat named none of the processors this process may use)\n");
        return -1;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(chosen, &one);
    if (::sched_setaffinity(0, sizeof(one), &one) != 0) {
        return -1;
    }
    std::printf("(pinned to processor %d, the idlest of the %d this process may use)\n", chosen,
                CPU_COUNT(&allowed));
    std::fflush(stdout);
    return chosen;
}

std::optional<VirtualDisplay> VirtualDisplay::start()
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
    const int spawned =
        posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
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

VirtualDisplay::VirtualDisplay(pid_t server)
    : server_(server)
{
}

VirtualDisplay::VirtualDisplay(VirtualDisplay&& other) noexcept
    : server_(std::exchange(other.server_, 0))
{
}

VirtualDisplay::~VirtualDisplay()
{
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }
}

} // namespace zarpel::bench
