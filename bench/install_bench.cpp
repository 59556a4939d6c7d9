// Install over a destination full of foreign manifests, against the floor of listing that
// folder once and reading and parsing (bare expat) each xml entry once.
#include "bench/bench_support.h"
#include "bench/own_peak_memory.h"
#include "engine/zarpel_setup.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <expat.h>

namespace {

namespace fs = std::filesystem;

const fs::path resources = ZARPEL_RESOURCES_DIR;

fs::path benchRoot()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "zarpel-bench-XXXXXX").string();
        return fs::canonical(::mkdtemp(pattern.data()));
    }();
    return root;
}

// A destination with `count` foreign manifests (names of their own, bytes of the corpus, as
// hard links so that large folders cost no disk) and one copy of the add-in's first manifest.
fs::path destinationWith(int count)
{
    fs::path folder = benchRoot() / ("wef-" + std::to_string(count));
    if (fs::exists(folder)) {
        return folder;
    }
    const auto corpus = bench::corpusFiles();
    fs::create_directories(folder);
    const fs::path pool = benchRoot() / "pool";
    fs::create_directories(pool);
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        fs::copy_file(corpus[i], pool / corpus[i].filename(), fs::copy_options::skip_existing);
    }
    for (int i = 0; i < count && !corpus.empty(); ++i) {
        const auto& source = corpus[static_cast<std::size_t>(i) % corpus.size()];
        std::string name = std::to_string(i);
        name += '-';
        name += source.filename().string();
        fs::create_hard_link(pool / source.filename(), folder / name);
    }
    if (count > 0) {
        fs::copy_file(resources / "zarpel.xml", folder / "kept-zarpel.xml");
    }
    return folder;
}

// Removes what an install wrote, so that every iteration installs the same.
void removeWritten(const fs::path& folder)
{
    for (const auto& [fileName, identifier] : ZarpelSetup::components) {
        std::error_code ignored;
        fs::remove(folder / fileName, ignored);
    }
}

void runInstall(const fs::path& folder)
{
    const SetupResult result =
        ZarpelSetup::install(platform::Location::directory(resources.string()),
                             platform::Location::directory(folder.string()), [] { return false; });
    benchmark::DoNotOptimize(result);
}

void BM_Install(benchmark::State& state)
{
    const fs::path folder = destinationWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        runInstall(folder);
        state.PauseTiming();
        removeWritten(folder);
        state.ResumeTiming();
    }
}

bool isXML(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot + 1, "xml") == 0;
}

void readAndParse(int folderFD, const char* name)
{
    const int fd = ::openat(folderFD, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    XML_Parser parser = XML_ParserCreate(nullptr);
    benchmark::DoNotOptimize(XML_Parse(parser, bytes.data(), static_cast<int>(got), XML_TRUE));
    XML_ParserFree(parser);
}

void BM_Floor(benchmark::State& state)
{
    const fs::path folder = destinationWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        DIR* stream = ::opendir(folder.c_str());
        while (const dirent* entry = ::readdir(stream)) {
            if (isXML(entry->d_name)) {
                readAndParse(::dirfd(stream), entry->d_name);
            }
        }
        ::closedir(stream);
    }
}

// Several iterations at 10,000 entries for a steady figure; two at 100,000 keep the run short.
BENCHMARK(BM_Install)->Arg(10000)->MinTime(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Arg(10000)->MinTime(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Install)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Floor)->Arg(100000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

long peakOfOneInstall(const char* self, const fs::path& folder)
{
    const long peak = bench::peakMemoryOf({self, "--install-once", folder.string()});
    removeWritten(folder);
    return peak;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--install-once") == 0) {
        runInstall(argv[2]);
        bench::printOwnPeakMemory();
        return 0;
    }
    if (bench::corpusFiles().empty()) {
        std::fprintf(stderr, "The manifest corpus was not found beside the project.\n");
        return 1;
    }
    const auto t = bench::runBenchmarks(argc, argv);
    const std::string install10k = "BM_Install/10000/min_time:5.000/real_time";
    const std::string floor10k = "BM_Floor/10000/min_time:5.000/real_time";
    const std::string install100k = "BM_Install/100000/iterations:2/real_time";
    const std::string floor100k = "BM_Floor/100000/iterations:2/real_time";
    bench::printRatio(t, "install / floor at 10,000 entries", install10k, floor10k, "<= 1.25");
    bench::printRatio(t, "install at 100,000 / at 10,000 entries", install100k, install10k,
                      "8 to 12");
    bench::printRatio(t, "install / floor at 100,000 entries", install100k, floor100k,
                      "about as at 10,000");
    const fs::path empty = benchRoot() / "empty";
    fs::create_directories(empty);
    const long emptyPeak = peakOfOneInstall(argv[0], empty);
    const long fullPeak = peakOfOneInstall(argv[0], destinationWith(10000));
    std::printf("peak memory: %ld KiB into an empty folder, %ld KiB over 10,000 entries: %+.2f MB "
                "(goal <= +5 MB)\n",
                emptyPeak, fullPeak, static_cast<double>(fullPeak - emptyPeak) / 1024.0);
    std::error_code ignored;
    fs::remove_all(benchRoot(), ignored);
    return 0;
}
