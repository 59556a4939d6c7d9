#include "platform/file_error.h"
#include "platform/posix_file_manager.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <regex>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::FileError;
using platform::Location;
using testing_support::bytesOf;
using testing_support::readText;
using testing_support::snapshot;
using testing_support::TempFolder;

class PosixFileManagerTest : public ::testing::Test {
protected:
    TempFolder temp;
    platform::PosixFileManager files;
};

std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FileError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST_F(PosixFileManagerTest, WritesANewFileAndReadsItBack)
{
    const Location file = temp.location("wef/zarpel.xml");
    files.createDirectory(file.parent());
    files.writeNewFile(file, bytesOf("<Id>x</Id>"));
    EXPECT_EQ(readText(file.path()), "<Id>x</Id>");
    EXPECT_EQ(files.contentsOfFile(file), bytesOf("<Id>x</Id>"));
}

TEST_F(PosixFileManagerTest, ExclusiveWriteNeverReplacesAnExistingItem)
{
    temp.write("wef/zarpel.xml", "theirs");
    temp.makeLink("wef/dangling.xml", temp.path() / "nowhere.xml");
    temp.makeFolder("wef/folder.xml");
    const auto before = snapshot(temp.path());
    for (const char* name : {"zarpel.xml", "dangling.xml", "folder.xml"}) {
        const Location target = temp.location("wef").appending(name);
        EXPECT_THROW(files.writeNewFile(target, bytesOf("ours")), FileError) << name;
    }
    EXPECT_EQ(snapshot(temp.path()), before);
    EXPECT_EQ(
        messageOf([&] { files.writeNewFile(temp.location("wef/zarpel.xml"), bytesOf("ours")); }),
        "The file \u201czarpel.xml\u201d couldn\u2019t be saved in the folder \u201cwef\u201d "
        "because a file with the same name already exists.");
}

// A real short write without privileges: a file-size limit in a child process, with SIGXFSZ
// ignored so that write() returns short and then fails with EFBIG.
TEST_F(PosixFileManagerTest, AWriteThatFailsPartWayLeavesNothingBehind)
{
    const Location file = temp.location("big.xml");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 1;
        try {
            files.writeNewFile(file, platform::Bytes(4096, std::byte{'x'}));
        } catch (const FileError& error) {
            const bool plain = std::string(error.what()).find("big.xml") != std::string::npos;
            code = ::access(file.path().c_str(), F_OK) == 0 ? 2 : (plain ? 0 : 3);
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: partial file left, 3: message";
    EXPECT_TRUE(snapshot(temp.path()).empty());
}

TEST_F(PosixFileManagerTest, ReadingAFifoFailsAtOnceInsteadOfWaitingForAWriter)
{
    const Location fifo = temp.makeFifo("pipe.xml");
    auto reading = std::async(std::launch::async,
                              [&] { return messageOf([&] { files.contentsOfFile(fifo); }); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Release the blocked reader so that the test ends, then report the hang.
        const int writer = ::open(fifo.path().c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        FAIL() << "reading a FIFO blocked";
    }
    EXPECT_EQ(reading.get(), "The file \u201cpipe.xml\u201d couldn\u2019t be opened because it "
                             "isn\u2019t an ordinary file.");
}

TEST_F(PosixFileManagerTest, ListingIncludesHiddenEntriesAndFailsOnAFile)
{
    temp.write("wef/.hidden.xml", "");
    temp.write("wef/visible.xml", "");
    temp.makeFolder("wef/sub");
    temp.write("wef/sub/deeper.xml", "");
    const auto entries = files.contentsOfDirectory(temp.location("wef"));
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries) {
        names.emplace_back(entry.lastComponent());
    }
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.xml", "sub", "visible.xml"}));

    const Location file = temp.write("plain", "x");
    EXPECT_EQ(
        messageOf([&] { files.contentsOfDirectory(file); }),
        "The folder \u201cplain\u201d couldn\u2019t be opened because it isn\u2019t a folder.");
}

TEST_F(PosixFileManagerTest, AttributesDoNotFollowAFinalLinkButExistenceDoes)
{
    const Location target = temp.write("real.xml", "x");
    const Location link = temp.makeLink("link.xml", target.path());
    const Location dangling = temp.makeLink("dangling.xml", temp.path() / "missing");
    EXPECT_EQ(files.attributesOfItem(link).type, platform::FileType::symbolicLink);
    EXPECT_EQ(files.attributesOfItem(target).type, platform::FileType::regular);
    EXPECT_EQ(files.attributesOfItem(temp.location()).type, platform::FileType::directory);
    EXPECT_TRUE(files.fileExists(link));
    EXPECT_FALSE(files.fileExists(dangling));
    EXPECT_THROW(files.attributesOfItem(temp.location("missing")), FileError);
}

TEST_F(PosixFileManagerTest, CreatesFoldersWithParentsAndAcceptsAnExistingOne)
{
    const Location deep = temp.location("a/b/c/wef").standardized();
    files.createDirectory(deep);
    EXPECT_TRUE(std::filesystem::is_directory(deep.path()));
    EXPECT_NO_THROW(files.createDirectory(deep));

    temp.write("file", "x");
    // The message names the item in the way.
    EXPECT_EQ(messageOf([&] { files.createDirectory(temp.location("file/wef")); }),
              "The folder \u201cfile\u201d couldn\u2019t be created because a file is in the way.");
}

TEST_F(PosixFileManagerTest, ErrorsNameTheItemInPlainWords)
{
    const Location folder = temp.makeFolder("Documents");
    const std::pair<std::string, std::string> cases[] = {
        {messageOf([&] { files.contentsOfFile(temp.location("zarpel.xml")); }),
         "The file \u201czarpel.xml\u201d couldn\u2019t be opened because there is no such file."},
        {messageOf([&] { files.contentsOfFile(folder); }),
         "The file \u201cDocuments\u201d couldn\u2019t be opened because it is a folder."},
        {messageOf([&] { files.contentsOfDirectory(temp.location("wef")); }),
         "The folder \u201cwef\u201d couldn\u2019t be opened because there is no such folder."},
        {messageOf([&] { files.removeItem(temp.location("gone.xml")); }),
         "\u201cgone.xml\u201d couldn\u2019t be removed because it no longer exists."},
        {messageOf([&] { files.writeNewFile(temp.location("none/zarpel.xml"), {}); }),
         "The file \u201czarpel.xml\u201d couldn\u2019t be saved because the folder "
         "\u201cnone\u201d "
         "doesn\u2019t exist."},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(message, expected);
        EXPECT_FALSE(std::regex_search(message, std::regex("[0-9]|errno|filesystem error")))
            << message;
    }
}

TEST_F(PosixFileManagerTest, RemovesAFileItCreated)
{
    const Location file = temp.location("zarpel.xml");
    files.writeNewFile(file, bytesOf("x"));
    files.removeItem(file);
    EXPECT_FALSE(files.fileExists(file));
}

} // namespace
