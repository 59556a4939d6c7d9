// Which file under a component's name the install finishes: only one that is the program's own
// as far as the system can tell (an ordinary file with one name, the running user's own and
// writable by that user, neither append-only nor immutable) whose bytes are a proper prefix of
// the shipped manifest. Anything else is a file in the way, and nothing at all is changed. The
// cases that need privileges (other users' files, devices, file flags) are made as root; a run
// as an ordinary user is made by giving the home to an unprivileged user first.
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/posix/posix_file_manager.h"
#include "settings.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/faulty_file_manager.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

namespace fs = std::filesystem;
using test_support::EngineFolders;
using test_support::notRunning;
using test_support::snapshot;
using test_support::Snapshot;
using test_support::zarpelManifest;

// The user an ordinary run becomes when the test runs as root, and another user besides.
constexpr uid_t runUser = 65534;
constexpr uid_t otherUser = 65533;

const std::string finished = "installed 2, preserved 0";
const std::string preserved = "installed 1, preserved 1";
std::string inTheWayOf(const std::string& name)
{
    return "An existing file named " + name +
           " belongs to a different or unreadable setup. Nothing has changed. Contact " +
           std::string(settings::supportAddress) + ".";
}
const std::string inTheWay = inTheWayOf("zarpel.xml");
const std::string redirected = "The PowerPoint setup folder is redirected. Contact " +
                               std::string(settings::supportAddress) +
                               " so we can preserve your existing setup.";

std::string prefix()
{
    return zarpelManifest().substr(0, 100);
}

// Sets a file's flags (chattr); answers 0 or the errno.
int setFlags(const fs::path& file, int wanted)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    int flags = 0;
    int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
    flags = (flags & ~(FS_APPEND_FL | FS_IMMUTABLE_FL)) | wanted;
    if (error == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
        error = errno;
    }
    ::close(fd);
    return error;
}

struct Finishing {
    const char* name;
    // Makes Documents/wef/zarpel.xml (and anything beside it) in the home; answers why it cannot
    // be made here, or nothing.
    std::function<std::string(const EngineFolders&)> arrange;
    // The install runs as root rather than as an ordinary user.
    bool asRoot;
    std::string expected;
};

std::string fileIn(const EngineFolders& f, const std::string& text, mode_t mode = 0644)
{
    f.temp.write("Documents/wef/zarpel.xml", text);
    fs::permissions(f.destinationPath() / "zarpel.xml", static_cast<fs::perms>(mode));
    return {};
}

std::string ownedBy(const EngineFolders& f, const std::string& text, uid_t owner, mode_t mode)
{
    fileIn(f, text, mode);
    if (::geteuid() != 0) {
        return "giving a file to another user needs root";
    }
    const fs::path file = f.destinationPath() / "zarpel.xml";
    return ::chown(file.c_str(), owner, static_cast<gid_t>(-1)) == 0 ? "" : "chown failed";
}

std::string linkedElsewhere(const EngineFolders& f, const std::string& text, const char* other)
{
    f.temp.write(other, text);
    f.temp.makeFolder("Documents/wef");
    fs::create_hard_link(f.temp.path() / other, f.destinationPath() / "zarpel.xml");
    return {};
}

std::string withFlag(const EngineFolders& f, const std::string& text, int flag)
{
    fileIn(f, text);
    const int error = setFlags(f.destinationPath() / "zarpel.xml", flag);
    return error == 0 ? ""
           : error == EPERM
               ? "setting file flags needs the capability CAP_LINUX_IMMUTABLE (root has it)"
               : "this file system has no append-only or immutable files";
}

// Runs the install in a child process, as an ordinary user unless asRoot (as root, the home is
// given to that user first); answers its result or its failure's text.
std::string installIn(const EngineFolders& folders, bool asRoot)
{
    int answer[2];
    if (::pipe(answer) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        std::string said;
        try {
            if (!asRoot && ::geteuid() == 0 && ::setuid(runUser) != 0) {
                throw std::runtime_error("privileges not given up");
            }
            platform::PosixFileManager files;
            const SetupResult result =
                ZarpelSetup::install(folders.resources, folders.destination, notRunning, files);
            said = "installed " + std::to_string(result.installed) + ", preserved " +
                   std::to_string(result.preserved);
        } catch (const std::exception& error) {
            said = error.what();
        }
        const bool written =
            ::write(answer[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(answer[1]);
    std::string said;
    char chunk[512];
    for (ssize_t got = 0; (got = ::read(answer[0], chunk, sizeof(chunk))) > 0;) {
        said.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

// Gives the whole home to the user an ordinary run becomes, leaving other users' files theirs.
void giveHomeToRunUser(const fs::path& home)
{
    if (::geteuid() != 0) {
        return;
    }
    const auto give = [](const fs::path& item) {
        struct stat status {};
        if (::lstat(item.c_str(), &status) == 0 && status.st_uid == 0) {
            ::lchown(item.c_str(), runUser, static_cast<gid_t>(-1));
        }
    };
    give(home);
    for (const auto& item : fs::recursive_directory_iterator(home)) {
        give(item.path());
    }
}

TEST(Install, FinishesOnlyAFileThatIsItsOwn)
{
    const std::string empty;
    const Finishing cases[] = {
        {"an empty file", [&](auto& f) { return fileIn(f, empty); }, false, finished},
        {"a proper prefix", [&](auto& f) { return fileIn(f, prefix()); }, false, finished},
        {"the whole manifest", [&](auto& f) { return fileIn(f, zarpelManifest()); }, false,
         preserved},
        {"other bytes", [&](auto& f) { return fileIn(f, "<?xml version=\"1.0\"?><Other"); }, false,
         inTheWay},
        {"the manifest and more", [&](auto& f) { return fileIn(f, zarpelManifest() + "<x/>"); },
         false, inTheWay},
        {"an empty file with a second name elsewhere in the home",
         [&](auto& f) { return linkedElsewhere(f, empty, "Notes/empty.txt"); }, false, inTheWay},
        {"a prefix with a second name elsewhere in the home",
         [&](auto& f) { return linkedElsewhere(f, prefix(), "Notes/draft.txt"); }, false, inTheWay},
        {"an empty file also named zarpel_presenter.xml",
         [&](auto& f) { return linkedElsewhere(f, empty, "Documents/wef/zarpel_presenter.xml"); },
         false, inTheWay},
        {"a read-only empty file", [&](auto& f) { return fileIn(f, empty, 0444); }, false,
         inTheWay},
        {"a read-only prefix", [&](auto& f) { return fileIn(f, prefix(), 0444); }, false, inTheWay},
        {"another user's world-writable empty file",
         [&](auto& f) { return ownedBy(f, empty, otherUser, 0666); }, false, inTheWay},
        {"another user's world-writable prefix",
         [&](auto& f) { return ownedBy(f, prefix(), otherUser, 0666); }, false, inTheWay},
        {"a symbolic link to an empty file",
         [&](auto& f) {
             f.temp.write("Notes/empty.xml", "");
             f.temp.makeLink("Documents/wef/zarpel.xml", f.temp.path() / "Notes/empty.xml");
             return std::string();
         },
         false, redirected},
        {"a FIFO",
         [&](auto& f) {
             f.temp.makeFolder("Documents/wef");
             f.temp.makeFifo("Documents/wef/zarpel.xml");
             return std::string();
         },
         false, inTheWay},
        {"a socket",
         [&](auto& f) {
             f.temp.makeFolder("Documents/wef");
             f.temp.makeSocket("Documents/wef/zarpel.xml");
             return std::string();
         },
         false, inTheWay},
        {"a folder",
         [&](auto& f) {
             f.temp.makeFolder("Documents/wef/zarpel.xml");
             return std::string();
         },
         false, inTheWay},
        {"as root, another user's empty file",
         [&](auto& f) { return ownedBy(f, empty, runUser, 0644); }, true, inTheWay},
        {"as root, another user's prefix",
         [&](auto& f) { return ownedBy(f, prefix(), runUser, 0644); }, true, inTheWay},
        {"as root, a read-only prefix of its own",
         [&](auto& f) { return fileIn(f, prefix(), 0444); }, true, inTheWay},
        {"as root, a device",
         [&](auto& f) {
             f.temp.makeFolder("Documents/wef");
             const fs::path device = f.destinationPath() / "zarpel.xml";
             return ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0
                        ? std::string()
                        : "making a device needs root";
         },
         true, inTheWay},
        {"as root, an append-only prefix",
         [&](auto& f) { return withFlag(f, prefix(), FS_APPEND_FL); }, true, inTheWay},
        {"as root, an immutable empty file",
         [&](auto& f) { return withFlag(f, empty, FS_IMMUTABLE_FL); }, true, inTheWay},
        // Judged before anything is written: the prefix under the first name is not finished
        // either.
        {"as root, an append-only presenter prefix beside a prefix of ours",
         [&](auto& f) {
             fileIn(f, prefix());
             const fs::path presenter = f.destinationPath() / "zarpel_presenter.xml";
             f.temp.write("Documents/wef/zarpel_presenter.xml",
                          test_support::presenterManifest().substr(0, 100));
             return setFlags(presenter, FS_APPEND_FL) == 0 ? "" : "no append-only files here";
         },
         true, inTheWayOf("zarpel_presenter.xml")},
    };
    std::vector<std::string> notMade;
    for (const Finishing& finishing : cases) {
        SCOPED_TRACE(finishing.name);
        const EngineFolders folders;
        const auto clearFlags = [&] {
            for (const char* name : {"zarpel.xml", "zarpel_presenter.xml"}) {
                setFlags(folders.destinationPath() / name, 0);
            }
        };
        if (const std::string why = finishing.arrange(folders); !why.empty()) {
            notMade.push_back(std::string(finishing.name) + ": " + why);
            clearFlags();
            continue;
        }
        if (!finishing.asRoot) {
            giveHomeToRunUser(folders.temp.path());
        }
        const Snapshot before = snapshot(folders.temp.path());
        EXPECT_EQ(installIn(folders, finishing.asRoot), finishing.expected);
        if (finishing.expected == finished) {
            EXPECT_EQ(
                snapshot(folders.destinationPath()),
                (Snapshot{{"zarpel.xml", "file:" + zarpelManifest()},
                          {"zarpel_presenter.xml", "file:" + test_support::presenterManifest()}}));
        } else if (finishing.expected != preserved) {
            EXPECT_EQ(snapshot(folders.temp.path()), before) << "something was changed";
        }
        clearFlags();
    }
    for (const std::string& why : notMade) {
        std::cout << "not made here: " << why << "\n";
    }
}

// A write under the final name that another run finishes between two looks at it: seen as a
// prefix first, whole when it is looked at again, it is a copy to keep, not a file in the way.
TEST(Install, AWriteFinishedWhileItIsLookedAtIsKept)
{
    const EngineFolders folders;
    folders.temp.write("Documents/wef/zarpel.xml", prefix());
    const fs::path file = folders.destinationPath() / "zarpel.xml";
    test_support::FaultyFileManager files;
    int reads = 0;
    files.beforeEach = [&](const std::string& call) {
        // The survey's read, then the look for a copy; the third read finds it whole.
        if (call == "read " + file.string() && ++reads == 3) {
            folders.temp.write("Documents/wef/zarpel.xml", zarpelManifest());
        }
    };
    EXPECT_EQ(ZarpelSetup::install(folders.resources, folders.destination, notRunning, files),
              (SetupResult{1, 1}));
    EXPECT_EQ(reads, 3);
}

} // namespace
} // namespace zarpel
