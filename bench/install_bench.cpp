// Install over a destination full of foreign manifests, against the floor of listing that
// folder once and reading and parsing (bare expat) each xml entry once, and against a minimal
// installer that reads each xml entry and parses it only until its first Id ends, then writes
// the component it did not find and flushes it (runMinimalInstaller). The destination
// lies as deep as PowerPoint's real one (ten components); install and floor run alternately,
// iteration by iteration, warm and with each file's cached pages evicted first.
#include "bench/bench_support.h"
#include "bench/own_peak_memory.h"
#include "engine/zarpel_setup.h"
#include "platform/posix/posix_file_manager.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <expat.h>

namespace zarpel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path resources = ZARPEL_RESOURCES_DIR;

fs::path benchRoot()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "zarpel-bench-XXXXXX").string();
        return fs::canonical(::mkdtemp(pattern.data()));
    }();
    return root;
}

// "<root>/Users/<name>/Library/Containers/com.microsoft.Powerpoint/Data/Documents/wef": with the
// temporary folder and the root, ten components, as "/Users/<name>/…/wef" is on a Mac.
fs::path destinationFor(const std::string& name)
{
    return benchRoot() / "Users" / name /
           "Library/Containers/com.microsoft.Powerpoint/Data/Documents/wef";
}

// A destination with `count` foreign manifests (names of their own, the bytes of the corpus) and
// one copy of the add-in's first manifest. Each entry is a real copy, or a hard link to one of a
// few copies where `linked` (so that 100,000 entries cost little disk).
fs::path destinationWith(int count, bool linked)
{
    fs::path folder = destinationFor(std::to_string(count) + (linked ? "-linked" : ""));
    if (fs::exists(folder)) {
        return folder;
    }
    const auto corpus = bench::corpusFiles();
    fs::create_directories(folder);
    const fs::path pool = benchRoot() / "pool";
    fs::create_directories(pool);
    for (const auto& file : corpus) {
        fs::copy_file(file, pool / file.filename(), fs::copy_options::skip_existing);
    }
    for (int i = 0; i < count && !corpus.empty(); ++i) {
        const auto& source = pool / corpus[static_cast<std::size_t>(i) % corpus.size()].filename();
        const fs::path entry = folder / (std::to_string(i) + '-' + source.filename().string());
        if (linked) {
            fs::create_hard_link(source, entry);
        } else {
            fs::copy_file(source, entry);
        }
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
    static platform::PosixFileManager files;
    const SetupResult result = ZarpelSetup::install(
        platform::Location::directory(resources.string()),
        platform::Location::directory(folder.string()), [] { return false; }, files);
    benchmark::DoNotOptimize(result);
}

bool isXML(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && strcasecmp(dot + 1, "xml") == 0;
}

// The minimal installer's parse: stops where the first Id ends.
struct FirstID {
    XML_Parser parser;
    bool inside = false;
    std::string id;
};

void firstIDStarted(void* data, const XML_Char* name, const XML_Char**)
{
    static_cast<FirstID*>(data)->inside |= std::strcmp(name, "Id") == 0;
}

void firstIDEnded(void* data, const XML_Char* name)
{
    auto* first = static_cast<FirstID*>(data);
    if (first->inside && std::strcmp(name, "Id") == 0) {
        XML_StopParser(first->parser, XML_FALSE);
    }
}

void firstIDText(void* data, const XML_Char* text, int length)
{
    auto* first = static_cast<FirstID*>(data);
    if (first->inside) {
        first->id.append(text, static_cast<std::size_t>(length));
    }
}

// Reads and parses one entry: all of it, or only to the end of its first Id, which it answers.
std::string readAndParse(int folderFD, const char* name, bool toTheFirstID)
{
    const int fd = ::openat(folderFD, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (fd >= 0) {
            ::close(fd);
        }
        return {};
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    const ssize_t got = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    XML_Parser parser = XML_ParserCreate(nullptr);
    FirstID first{parser, false, {}};
    if (toTheFirstID) {
        XML_SetUserData(parser, &first);
        XML_SetElementHandler(parser, firstIDStarted, firstIDEnded);
        XML_SetCharacterDataHandler(parser, firstIDText);
    }
    benchmark::DoNotOptimize(XML_Parse(parser, bytes.data(), static_cast<int>(got), XML_TRUE));
    XML_ParserFree(parser);
    return std::move(first.id);
}

void runFloor(const fs::path& folder)
{
    DIR* stream = ::opendir(folder.c_str());
    while (const dirent* entry = ::readdir(stream)) {
        if (isXML(entry->d_name)) {
            benchmark::DoNotOptimize(readAndParse(::dirfd(stream), entry->d_name, false));
        }
    }
    ::closedir(stream);
}

// An Id as a minimal installer compares it: ASCII white space trimmed, ASCII letters lower-cased.
std::string plainID(std::string id)
{
    const auto first = id.find_first_not_of(" \t\r\n");
    const auto last = id.find_last_not_of(" \t\r\n");
    id = first == std::string::npos ? "" : id.substr(first, last - first + 1);
    for (char& c : id) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return id;
}

// A minimal installer, as plain C would write one: it lists the folder, reads each xml entry
// and parses it (bare expat, a parser for each) until its first Id ends, then writes each
// component whose identifier it did not find, read from the resources, created exclusively
// under its name and flushed. No lock, no link or FIFO check, no read-back, no rollback.
void runMinimalInstaller(const fs::path& folder)
{
    DIR* stream = ::opendir(folder.c_str());
    std::array<bool, ZarpelSetup::components.size()> found{};
    while (const dirent* entry = ::readdir(stream)) {
        if (isXML(entry->d_name)) {
            const std::string id = plainID(readAndParse(::dirfd(stream), entry->d_name, true));
            for (std::size_t i = 0; i < ZarpelSetup::components.size(); ++i) {
                found[i] |= id == ZarpelSetup::components[i].second;
            }
        }
    }
    for (std::size_t i = 0; i < ZarpelSetup::components.size(); ++i) {
        if (found[i]) {
            continue;
        }
        const std::string bytes = bench::readFile(resources / ZarpelSetup::components[i].first);
        const int fd =
            ::openat(::dirfd(stream), std::string(ZarpelSetup::components[i].first).c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
            ::fsync(fd);
            ::close(fd);
        }
    }
    ::closedir(stream);
}

// Drops the cached pages of every file in the folder, and of the resources: the next read comes
// from the disk. Only these files' pages, never the whole machine's caches.
void evict(const fs::path& folder)
{
    for (const fs::path& each : {folder, resources}) {
        for (const auto& entry : fs::directory_iterator(each)) {
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
    }
}

template <typename Run> double timed(Run run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bench::Figure installAgainstFloor(const fs::path& folder, int rounds, bool cold,
                                  bool minimalInstaller = false)
{
    const auto install = [&] {
        if (cold) {
            evict(folder);
        }
        const double seconds = timed([&] { runInstall(folder); });
        removeWritten(folder);
        return seconds;
    };
    const auto floor = [&] {
        if (cold) {
            evict(folder);
        }
        if (!minimalInstaller) {
            return timed([&] { runFloor(folder); });
        }
        const double seconds = timed([&] { runMinimalInstaller(folder); });
        removeWritten(folder);
        return seconds;
    };
    install();
    floor();
    return bench::alternate(rounds, install, floor);
}

long peakOfOneInstall(const char* self, const fs::path& folder)
{
    const long peak = bench::peakMemoryOf({self, "--install-once", folder.string()});
    removeWritten(folder);
    return peak;
}

void printMemory(const char* self, int count, long emptyPeak, const char* goal)
{
    const long peak = peakOfOneInstall(self, destinationWith(count, count > 10000));
    std::printf("peak memory growth, %d entries: %+.2f MB (%ld KiB into an empty folder, %ld KiB "
                "here; goal %s)\n",
                count, static_cast<double>(peak - emptyPeak) / 1024.0, emptyPeak, peak, goal);
}

} // namespace
} // namespace zarpel

int main(int argc, char** argv)
{
    using namespace zarpel;
    if (argc == 3 && std::strcmp(argv[1], "--install-once") == 0) {
        runInstall(argv[2]);
        bench::printOwnPeakMemory();
        return 0;
    }
    if (bench::corpusFiles().empty()) {
        return 1;
    }
    bench::pinToOneProcessor();
    const fs::path tenThousand = destinationWith(10000, false);
    const auto warm = installAgainstFloor(tenThousand, 15, false);
    bench::printFigure("install / floor, 10,000 entries at the real depth", warm, "<= 1.10");
    const auto minimal = installAgainstFloor(tenThousand, 15, false, true);
    bench::printFigure("install / a minimal installer that stops at the first Id, 10,000 entries",
                       minimal, "<= 1.0");
    const auto cold = installAgainstFloor(tenThousand, 15, true);
    bench::printFigure("install / floor, 10,000 entries, each file's pages evicted first (the "
                       "folder's entries and inodes stay cached)",
                       cold, "<= 1.10");
    // A hundred thousand real copies would take a gigabyte; these are hard links to a few, and
    // the scaling compares them with as many hard links at 10,000.
    const fs::path hundredThousandLinks = destinationWith(100000, true);
    const auto large = installAgainstFloor(hundredThousandLinks, 15, false);
    bench::printFigure("install / floor, 100,000 entries (hard links)", large, "<= 1.10");
    const fs::path tenThousandLinks = destinationWith(10000, true);
    const auto installOnly = [](const fs::path& folder) {
        return [folder] {
            const double seconds = timed([&] { runInstall(folder); });
            removeWritten(folder);
            return seconds;
        };
    };
    installOnly(hundredThousandLinks)();
    installOnly(tenThousandLinks)();
    bench::printFigure(
        "install 100,000 / 10,000 entries (hard links on both sides)",
        bench::alternate(15, installOnly(hundredThousandLinks), installOnly(tenThousandLinks)),
        "9 to 11");

    const fs::path empty = destinationFor("empty");
    fs::create_directories(empty);
    const long emptyPeak = peakOfOneInstall(argv[0], empty);
    printMemory(argv[0], 10000, emptyPeak, "<= +5 MB");
    printMemory(argv[0], 100000, emptyPeak, "<= +10 MB");
    std::error_code ignored;
    fs::remove_all(benchRoot(), ignored);
    return 0;
}
