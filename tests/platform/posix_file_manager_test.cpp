#include "platform/file_error.h"
#include "platform/posix/posix_file_manager.h"
#include "platform/posix/posix_io.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_folder.h"
#ifdef __linux__
#include "tests/support/refusals.h"

#include <sys/syscall.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#ifdef __linux__
#include <poll.h>
#include <sys/fanotify.h>
#endif

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::FileError;
using platform::Folder;
using platform::Location;
using platform::PosixOptions;
using test_support::bytesOf;
using test_support::readText;
using test_support::snapshot;
using test_support::Snapshot;
using test_support::TempFolder;

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "(no error)";
}

bool failsAsSymbolicLink(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.isSymbolicLink();
    }
    return false;
}

// Collects what it is given, in small chunks, to show that reading goes chunk by chunk.
class Collector final : public platform::ByteSink {
public:
    std::span<std::byte> buffer() override { return chunk_; }
    bool received(std::size_t length, bool last) override
    {
        EXPECT_FALSE(ended) << "bytes after the end";
        bytes.insert(bytes.end(), chunk_.begin(), chunk_.begin() + static_cast<long>(length));
        chunks += length > 0 ? 1 : 0;
        ended = last;
        return true;
    }
    platform::Bytes bytes;
    int chunks = 0;
    bool ended = false;

private:
    std::array<std::byte, 4> chunk_{};
};

std::unique_ptr<Folder> open(platform::FileManager& files, const Location& location)
{
    return files.openFolder(location);
}

class PosixFolderTest : public ::testing::TestWithParam<PosixOptions::Publication> {
protected:
    PosixFolderTest()
        : files(withPublication(GetParam()))
    {
    }
    static PosixOptions withPublication(PosixOptions::Publication publication)
    {
        PosixOptions options;
        options.publication = publication;
        return options;
    }
    TempFolder temp;
    platform::PosixFileManager files;
};

TEST_P(PosixFolderTest, PublishesANewFileThatReadsBackAndLeavesNothingElse)
{
    temp.makeFolder("wef");
    const auto wef = open(files, temp.location("wef"));
    const auto identity = wef->publishFile("zarpel.xml", bytesOf("<Id>x</Id>"));
    EXPECT_EQ(snapshot(temp.path()),
              (Snapshot{{"wef", "folder"}, {"wef/zarpel.xml", "file:<Id>x</Id>"}}));
    Collector collected;
    EXPECT_EQ(wef->readFile("zarpel.xml", collected, 1024), identity);
    EXPECT_EQ(collected.bytes, bytesOf("<Id>x</Id>"));
    EXPECT_GT(collected.chunks, 1);
    EXPECT_TRUE(collected.ended);
}

TEST_P(PosixFolderTest, PublishingNeverReplacesAnExistingItem)
{
    temp.write("wef/zarpel.xml", "theirs");
    temp.makeLink("wef/dangling.xml", temp.path() / "nowhere.xml");
    temp.makeFolder("wef/folder.xml");
    const auto before = snapshot(temp.path());
    const auto wef = open(files, temp.location("wef"));
    for (const char* name : {"zarpel.xml", "dangling.xml", "folder.xml"}) {
        EXPECT_THROW(wef->publishFile(name, bytesOf("ours")), FileError) << name;
    }
    EXPECT_EQ(snapshot(temp.path()), before);
    EXPECT_EQ(
        messageOf([&] { wef->publishFile("zarpel.xml", bytesOf("ours")); }),
        "The file \u201czarpel.xml\u201d couldn\u2019t be saved in the folder \u201cwef\u201d "
        "because a file with the same name already exists.");
#ifdef __linux__
    // The last fallback, exclusive creation under the final name, where neither a second name
    // nor a no-replace rename can be had (a sandbox's filter refuses both, in a child).
    const int ended = test_support::inChild([&] {
        if (!test_support::refuse({{SYS_linkat, EPERM}, {SYS_renameat2, EINVAL}})) {
            return 2;
        }
        const auto fallingBack = open(files, temp.location("wef"));
        int taken = 0;
        for (const char* name : {"zarpel.xml", "dangling.xml", "folder.xml"}) {
            try {
                fallingBack->publishFile(name, bytesOf("ours"));
            } catch (const FileError& error) {
                taken += error.reason() == FileError::Reason::nameTaken ? 1 : 0;
            }
        }
        return taken == 3 ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << "1: a name not refused as taken, 2: the filter could not be set";
    EXPECT_EQ(snapshot(temp.path()), before);
#endif
}

// A real short write without privileges: a file-size limit in a child process, with SIGXFSZ
// ignored so that write() returns short and then fails with EFBIG.
TEST_P(PosixFolderTest, AWriteThatFailsPartWayLeavesNothingBehind)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
            open(files, temp.location())
                ->publishFile("big.xml", platform::Bytes(4096, std::byte{'x'}));
        } catch (const FileError& error) {
            const bool plain = std::string(error.what()).find("big.xml") != std::string::npos;
            code = plain ? 0 : 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 3: message";
    EXPECT_TRUE(snapshot(temp.path()).empty()) << "a partial or temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(Publication, PosixFolderTest,
                         ::testing::Values(PosixOptions::Publication::unnamedFile,
                                           PosixOptions::Publication::hiddenTemporary),
                         [](const auto& info) {
                             return info.param == PosixOptions::Publication::unnamedFile
                                        ? "UnnamedFile"
                                        : "HiddenTemporary";
                         });

class OpeningByPath : public ::testing::TestWithParam<bool> {};

// Both ways of opening a folder by path, the system's single call and the walk from the root.
TEST_P(OpeningByPath, OpensAFolderOnlyWhenNoComponentIsALink)
{
    TempFolder temp;
    PosixOptions options;
    options.openComponentByComponent = GetParam();
    platform::PosixFileManager files(options);
    temp.write("real/wef/zarpel.xml", "x");
    temp.makeLink("linked", temp.path() / "real");
    temp.makeLink("real/wef-link", temp.path() / "real/wef");
    temp.write("plain", "x");

    EXPECT_TRUE(files.openFolder(temp.location("real/./wef/../wef"))->entryExists("zarpel.xml"));
    EXPECT_TRUE(failsAsSymbolicLink([&] { files.openFolder(temp.location("linked/wef")); }));
    EXPECT_TRUE(failsAsSymbolicLink([&] { files.openFolder(temp.location("linked")); }));
    EXPECT_TRUE(failsAsSymbolicLink([&] { files.openFolder(temp.location("real/wef-link")); }));
    EXPECT_TRUE(failsAsSymbolicLink([&] { files.openFolder(temp.location("linked/missing")); }));
    const auto missing = [&](const char* path) {
        try {
            files.openFolder(temp.location(path));
        } catch (const FileError& error) {
            return error.isMissing();
        }
        return false;
    };
    EXPECT_TRUE(missing("real/missing"));
    EXPECT_TRUE(missing("missing/wef"));
    EXPECT_THROW(files.openFolder(temp.location("plain")), FileError);
    // The failure names the component it was met on, not the folder asked for.
    EXPECT_EQ(
        messageOf([&] { files.openFolder(temp.location("plain/Documents/wef")); }),
        "The folder \u201cplain\u201d couldn\u2019t be opened because it isn\u2019t a folder.");
    EXPECT_EQ(messageOf([&] { files.openFolder(temp.location("real/missing/wef")); }),
              "The folder \u201cmissing\u201d couldn\u2019t be opened because there is no such "
              "folder.");
}

INSTANTIATE_TEST_SUITE_P(Resolution, OpeningByPath, ::testing::Values(false, true),
                         [](const auto& info) {
                             return info.param ? "ComponentByComponent" : "InOneCall";
                         });

#ifdef __linux__
// Refuses every opening of one folder with EPERM while refusing() is set, as a sandbox refuses a
// path or a declined consent does: the kernel's own answer to the open (a fanotify permission
// mark, answered by a thread). Needs the right to administer the system, as root has.
class OpenRefusal {
public:
    explicit OpenRefusal(const std::filesystem::path& folder)
        : fd_(::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0 || ::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_ONDIR, AT_FDCWD,
                                       folder.c_str()) != 0) {
            why_ = std::string("fanotify permission marks are not available here: ") +
                   std::strerror(errno);
            return;
        }
        answering_ = std::thread([this] { answer(); });
    }
    ~OpenRefusal()
    {
        stop_ = true;
        if (answering_.joinable()) {
            answering_.join();
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenRefusal(const OpenRefusal&) = delete;
    OpenRefusal& operator=(const OpenRefusal&) = delete;

    const std::string& whyNot() const { return why_; }
    std::atomic<bool> refusing = true;

private:
    void answer()
    {
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) {
                continue;
            }
            alignas(fanotify_event_metadata) char buffer[4096];
            ssize_t length = ::read(fd_, buffer, sizeof(buffer));
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; FAN_EVENT_OK(event, length); event = FAN_EVENT_NEXT(event, length)) {
                const fanotify_response response{
                    event->fd, static_cast<std::uint32_t>(refusing ? FAN_DENY : FAN_ALLOW)};
                (void)!::write(fd_, &response, sizeof(response));
                ::close(event->fd);
            }
        }
    }

    int fd_;
    std::string why_;
    std::atomic<bool> stop_ = false;
    std::thread answering_;
};

// A folder refused with EPERM is that folder's failure, told as such; the one call is not given
// up for it, so once the refusal is lifted the same file manager opens the folder in one call.
// A filter that refuses the call itself (every path) still makes it walk: the engine's tests of
// busy and bare systems show that.
TEST(OpeningByPathRefused, APathRefusedWithEpermIsThatPathsFailureAndTheOneCallStays)
{
    TempFolder temp;
    const auto documents = temp.makeFolder("Data/Documents");
    OpenRefusal refusal(temp.path() / "Data/Documents");
    if (!refusal.whyNot().empty()) {
        GTEST_SKIP() << refusal.whyNot();
    }
    platform::PosixFileManager files;
    try {
        files.openFolder(documents);
        ADD_FAILURE() << "the refused folder was opened";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), std::errc::operation_not_permitted);
        EXPECT_EQ(error.reason(), FileError::Reason::noPermission);
        EXPECT_NE(std::string(error.what()).find("\u201cDocuments\u201d"), std::string::npos)
            << error.what();
    }
    EXPECT_FALSE(files.opensComponentByComponent());
    refusal.refusing = false;
    EXPECT_NO_THROW(files.openFolder(documents));
    EXPECT_FALSE(files.opensComponentByComponent());
}
#endif

class PosixFileManagerTest : public ::testing::Test {
protected:
    TempFolder temp;
    platform::PosixFileManager files;
};

TEST_F(PosixFileManagerTest, AnOpenFolderStaysTheFolderThatWasOpened)
{
    temp.write("wef/zarpel.xml", "ours");
    temp.write("elsewhere/zarpel.xml", "another party's");
    const auto wef = open(files, temp.location("wef"));
    const auto identity = wef->publishFile("new.xml", bytesOf("new"));
    // The path now leads somewhere else: the folder is moved away and a link takes its place.
    std::filesystem::rename(temp.path() / "wef", temp.path() / "moved");
    temp.makeLink("wef", temp.path() / "elsewhere");

    Collector collected;
    wef->readFile("zarpel.xml", collected, 1024);
    EXPECT_EQ(collected.bytes, bytesOf("ours"));
    wef->publishFile("second.xml", bytesOf("2"));
    wef->removeFile("new.xml", identity);
    EXPECT_EQ(snapshot(temp.path() / "elsewhere"),
              (Snapshot{{"zarpel.xml", "file:another party's"}}));
    EXPECT_EQ(snapshot(temp.path() / "moved"),
              (Snapshot{{"second.xml", "file:2"}, {"zarpel.xml", "file:ours"}}));
    EXPECT_TRUE(failsAsSymbolicLink([&] { open(files, temp.location("wef")); }));
}

TEST_F(PosixFileManagerTest, RemovesAFileOnlyWhileItIsStillTheFileItWas)
{
    const auto folder = open(files, temp.location());
    const auto identity = folder->publishFile("zarpel.xml", bytesOf("ours"));
    std::filesystem::remove(temp.path() / "zarpel.xml");
    temp.write("zarpel.xml", "someone else's");
    EXPECT_EQ(messageOf([&] { folder->removeFile("zarpel.xml", identity); }),
              "\u201czarpel.xml\u201d couldn\u2019t be removed because another item has taken its "
              "place.");
    EXPECT_EQ(readText(temp.path() / "zarpel.xml"), "someone else's");

    const auto mine = folder->publishFile("mine.xml", bytesOf("x"));
    folder->removeFile("mine.xml", mine);
    EXPECT_FALSE(folder->entryExists("mine.xml"));
}

TEST_F(PosixFileManagerTest, LinksAreNeverFollowed)
{
    temp.write("real/zarpel.xml", "x");
    temp.makeLink("linked", temp.path() / "real");
    temp.makeLink("real/link.xml", temp.path() / "real/zarpel.xml");
    temp.makeLink("real/dangling.xml", temp.path() / "missing");
    const auto folder = open(files, temp.location());
    const auto real = folder->openFolder("real");
    Collector ignored;
    EXPECT_TRUE(failsAsSymbolicLink([&] { folder->openFolder("linked"); }));
    EXPECT_TRUE(failsAsSymbolicLink([&] { real->readFile("link.xml", ignored, 1024); }));
    EXPECT_TRUE(failsAsSymbolicLink([&] { real->readFile("dangling.xml", ignored, 1024); }));
    EXPECT_TRUE(real->entryExists("dangling.xml"));
    EXPECT_FALSE(real->entryExists("missing.xml"));

    const Location link = temp.location("real/link.xml");
    EXPECT_EQ(files.itemType(link), platform::FileType::symbolicLink);
    EXPECT_EQ(files.itemType(temp.location("real/zarpel.xml")), platform::FileType::regular);
    EXPECT_EQ(files.itemType(temp.location()), platform::FileType::directory);
    EXPECT_TRUE(files.exists(link));
    EXPECT_FALSE(files.exists(temp.location("real/dangling.xml")));
    EXPECT_THROW(files.itemType(temp.location("missing")), FileError);
}

TEST_F(PosixFileManagerTest, ReadingAFifoFailsAtOnceInsteadOfWaitingForAWriter)
{
    const Location fifo = temp.makeFifo("pipe.xml");
    const auto folder = open(files, temp.location());
    auto reading = std::async(std::launch::async, [&] {
        Collector ignored;
        return std::pair(messageOf([&] { files.readWholeFile(fifo); }),
                         messageOf([&] { folder->readFile("pipe.xml", ignored, 1024); }));
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the blocked reader so that the test ends, then report the hang.
        ::close(::open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK));
        ::close(::open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "reading a FIFO blocked";
    }
    const std::string expected =
        "The file \u201cpipe.xml\u201d couldn\u2019t be opened because it isn\u2019t an ordinary "
        "file.";
    EXPECT_EQ(reading.get(), std::pair(expected, expected));
}

// Grows the file by `extra` when asked for its first buffer, after the file's size was taken;
// its buffer holds exactly the size the file had.
class GrowingCollector final : public platform::ByteSink {
public:
    GrowingCollector(const std::filesystem::path& file, std::string extra)
        : file_(file)
        , extra_(std::move(extra))
        , chunk_(std::filesystem::file_size(file))
    {
    }
    std::span<std::byte> buffer() override
    {
        if (!grown_) {
            std::ofstream(file_, std::ios::app) << extra_;
            grown_ = true;
        }
        return chunk_;
    }
    bool received(std::size_t length, bool last) override
    {
        bytes.insert(bytes.end(), chunk_.begin(), chunk_.begin() + static_cast<long>(length));
        ended = last;
        return true;
    }
    platform::Bytes bytes;
    bool ended = false;

private:
    std::filesystem::path file_;
    std::string extra_;
    platform::Bytes chunk_;
    bool grown_ = false;
};

TEST_F(PosixFileManagerTest, AFileThatGrowsWhileItIsReadIsReadToItsNewEnd)
{
    temp.write("growing.xml", "12345");
    GrowingCollector collected(temp.path() / "growing.xml", "678");
    open(files, temp.location())->readFile("growing.xml", collected, 1024);
    EXPECT_EQ(collected.bytes, bytesOf("12345678"));
    EXPECT_TRUE(collected.ended);
}

TEST_F(PosixFileManagerTest, AFileLargerThanTheLimitIsRefusedWithoutBeingRead)
{
    const Location big = temp.write("big.xml", "");
    ASSERT_EQ(::truncate(big.path().c_str(), 40LL << 30), 0);
    temp.write("small.xml", "12345");
    const auto folder = open(files, temp.location());
    Collector collected;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf([&] { folder->readFile("big.xml", collected, 1 << 20); }),
              "The file \u201cbig.xml\u201d couldn\u2019t be opened because it is too large.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(collected.bytes.empty());
    EXPECT_THROW(folder->readFile("small.xml", collected, 4), FileError);
    EXPECT_NO_THROW(folder->readFile("small.xml", collected, 5));
}

TEST_F(PosixFileManagerTest, ListingIncludesHiddenEntriesAndOpeningAFileAsAFolderFails)
{
    temp.write("wef/.hidden.xml", "");
    temp.write("wef/visible.xml", "");
    temp.write("wef/sub/deeper.xml", "");
    const auto wef = open(files, temp.location("wef"));
    std::vector<std::string> names;
    wef->listEntries([&](std::string_view name) { names.emplace_back(name); });
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.xml", "sub", "visible.xml"}));
    int again = 0;
    wef->listEntries([&](std::string_view) { ++again; });
    EXPECT_EQ(again, 3) << "a second listing starts again";

    temp.write("plain", "x");
    EXPECT_EQ(
        messageOf([&] { open(files, temp.location("plain")); }),
        "The folder \u201cplain\u201d couldn\u2019t be opened because it isn\u2019t a folder.");
}

TEST_F(PosixFileManagerTest, CreatesAFolderOrAcceptsAnExistingOne)
{
    const auto folder = open(files, temp.location());
    const auto created = folder->createFolder("wef");
    created->publishFile("a.xml", bytesOf("a"));
    EXPECT_TRUE(folder->createFolder("wef")->entryExists("a.xml"));

    temp.write("file", "x");
    temp.makeLink("link", temp.path() / "wef");
    EXPECT_EQ(messageOf([&] { folder->createFolder("file"); }),
              "The folder \u201cfile\u201d couldn\u2019t be created because a file is in the way.");
    EXPECT_EQ(messageOf([&] { folder->createFolder("link"); }),
              "The folder \u201clink\u201d couldn\u2019t be created because a symbolic link is in "
              "the way.");
}

// Every error number the file layer knows, as the sentence the user reads: each through the
// operation whose text tells its reason apart. The number itself stays in code().
TEST(PosixErrors, EachSystemErrorBecomesTheSentenceOfItsReason)
{
    using Operation = FileError::Operation;
    const std::string file = "The file \u201czarpel.xml\u201d couldn\u2019t be opened because ";
    const std::string saved = "The file \u201czarpel.xml\u201d couldn\u2019t be saved";
    const std::string permission = "You don\u2019t have permission to save the file "
                                   "\u201czarpel.xml\u201d in the folder \u201cwef\u201d.";
    const std::string tooMany =
        file + "too many files are open. Close some programs and try again.";
    const std::string ordinary = file + "it isn\u2019t an ordinary file.";
    const std::string space = saved + " because there isn\u2019t enough space.";
    struct Row {
        int error;
        Operation operation;
        std::string sentence;
    };
    const Row rows[] = {
        {ENOENT, Operation::read, file + "there is no such file."},
        {ENOTDIR, Operation::list,
         "The folder \u201czarpel.xml\u201d couldn\u2019t be opened because it isn\u2019t a "
         "folder."},
        {EISDIR, Operation::read, file + "it is a folder."},
        {EINVAL, Operation::read, ordinary},
        {ENXIO, Operation::read, ordinary},
        {ENODEV, Operation::read, ordinary},
        {ELOOP, Operation::read, file + "it is a symbolic link."},
        {EACCES, Operation::write, permission},
        {EPERM, Operation::write, permission},
        {EFBIG, Operation::read, file + "it is too large."},
        {EMFILE, Operation::read, tooMany},
        {ENFILE, Operation::read, tooMany},
        {ENOMEM, Operation::read, tooMany},
        {ENOSPC, Operation::write, space},
        {EDQUOT, Operation::write, space},
        {EROFS, Operation::write, saved + " because the volume is read only."},
        {EIO, Operation::write, saved + " because the disk reported an error."},
        {EEXIST, Operation::write,
         saved + " in the folder \u201cwef\u201d because a file with the same name already "
                 "exists."},
        {ESTALE, Operation::remove,
         "\u201czarpel.xml\u201d couldn\u2019t be removed because another item has taken its "
         "place."},
        {EBUSY, Operation::write, saved + "."},
    };
    const Location item("/Documents/wef/zarpel.xml");
    for (const Row& row : rows) {
        SCOPED_TRACE(std::strerror(row.error));
        try {
            platform::posix::fail(row.operation, item, row.error);
            ADD_FAILURE() << "nothing thrown";
        } catch (const FileError& error) {
            EXPECT_EQ(error.what(), row.sentence);
            EXPECT_EQ(error.code(), std::error_code(row.error, std::system_category()));
        }
    }
}

TEST_F(PosixFileManagerTest, ErrorsNameTheItemInPlainWords)
{
    const Location documents = temp.makeFolder("Documents");
    const auto folder = open(files, temp.location());
    Collector ignored;
    const std::pair<std::string, std::string> cases[] = {
        {messageOf([&] { files.readWholeFile(temp.location("zarpel.xml")); }),
         "The file \u201czarpel.xml\u201d couldn\u2019t be opened because there is no such file."},
        {messageOf([&] { files.readWholeFile(documents); }),
         "The file \u201cDocuments\u201d couldn\u2019t be opened because it is a folder."},
        {messageOf([&] { folder->readFile("Documents", ignored, 1024); }),
         "The file \u201cDocuments\u201d couldn\u2019t be opened because it is a folder."},
        {messageOf([&] { folder->openFolder("wef"); }),
         "The folder \u201cwef\u201d couldn\u2019t be opened because there is no such folder."},
        {messageOf([&] { folder->removeFile("gone.xml", {}); }),
         "\u201cgone.xml\u201d couldn\u2019t be removed because it no longer exists."},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(message, expected);
    }
}

// Only an ordinary file whose bytes are a proper prefix of the bytes is finished; anything else
// is left as it was.
TEST_F(PosixFileManagerTest, CompletesOnlyAProperPrefixOfTheBytes)
{
    const std::string whole = "<OfficeApp><Id>ours</Id></OfficeApp>";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool completed;
    };
    const Case cases[] = {
        {"empty", [&] { temp.write("f.xml", ""); }, true},
        {"a prefix", [&] { temp.write("f.xml", whole.substr(0, 11)); }, true},
        {"all but the last byte", [&] { temp.write("f.xml", whole.substr(0, whole.size() - 1)); },
         true},
        {"a prefix with a byte changed", [&] { temp.write("f.xml", "<OfficeApX"); }, false},
        {"the whole", [&] { temp.write("f.xml", whole); }, false},
        {"longer", [&] { temp.write("f.xml", whole + " "); }, false},
        {"a folder", [&] { temp.makeFolder("f.xml"); }, false},
        {"a link to a prefix",
         [&] {
             temp.write("target", "");
             temp.makeLink("f.xml", temp.path() / "target");
         },
         false},
        {"nothing", [] {}, false},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.name);
        std::filesystem::remove_all(temp.path() / "f.xml");
        std::filesystem::remove_all(temp.path() / "target");
        tried.arrange();
        const Snapshot before = snapshot(temp.path());
        const auto folder = open(files, temp.location());
        const auto completed = folder->completeFile("f.xml", bytesOf(whole));
        EXPECT_EQ(completed.has_value(), tried.completed);
        if (tried.completed) {
            EXPECT_EQ(readText(temp.path() / "f.xml"), whole);
        } else {
            EXPECT_EQ(snapshot(temp.path()), before);
        }
    }
}

// A folder that may be searched but not read (0311) still serves for what lies inside: it opens,
// its lock is answered without one, and folders and files are made in it. As root, the child gives
// up its privileges first, since they would pass any permission.
TEST_F(PosixFileManagerTest, AFolderThatMayOnlyBeSearchedServesForWhatLiesInside)
{
    const auto searched = temp.makeFolder("searched");
    std::filesystem::permissions(temp.path(), std::filesystem::perms::all);
    const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ(::chown(searched.path().c_str(), user, static_cast<gid_t>(-1)), 0);
    std::filesystem::permissions(searched.path(), std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::owner_exec |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 0;
        try {
            if (::geteuid() == 0 && ::setuid(65534) != 0) {
                ::_exit(2);
            }
            platform::PosixFileManager searching;
            std::unique_ptr<Folder> folder;
            try {
                folder = searching.openFolder(searched);
            } catch (const FileError& error) {
                // A macOS that ignores O_SEARCH checks the right to read: the folder then
                // cannot be opened at all, and the refusal says so.
                ::_exit(error.code() == std::errc::permission_denied ? 5 : 1);
            }
            code = folder->lockExclusively() ? 0 : 3;
            const auto made = folder->createFolder("made");
            made->publishFile("f.xml", bytesOf("x"));
            if (messageOf([&] { folder->listEntries([](std::string_view) {}); }) == "(no error)") {
                code = 4;
            }
        } catch (...) {
            code = 1;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::filesystem::permissions(searched.path(), std::filesystem::perms::owner_all);
#ifdef __APPLE__
    if (WIFEXITED(status) && WEXITSTATUS(status) == 5) {
        RecordProperty("searchOnly", "refused: this macOS opens no folder it may not read");
        EXPECT_EQ(snapshot(searched.path()), Snapshot{});
        return;
    }
#endif
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "1: a failure, 2: privileges not given up, 3: no lock answer, 4: it was listed, "
           "5: refused for want of the right to read";
    EXPECT_EQ(snapshot(searched.path()), (Snapshot{{"made", "folder"}, {"made/f.xml", "file:x"}}));
}

} // namespace

} // namespace zarpel
