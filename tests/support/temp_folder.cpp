#include "tests/support/temp_folder.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace zarpel::test_support {

namespace fs = std::filesystem;

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "zarpel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // Canonical, so that no test sees a link above its own items (/tmp may be one).
    path_ = fs::canonical(pattern);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

platform::Location TempFolder::location(std::string_view relative) const
{
    if (relative.empty()) {
        return platform::Location::directory(path_.string());
    }
    return platform::Location((path_ / relative).string());
}

platform::Location TempFolder::write(std::string_view relative, std::string_view contents) const
{
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
    return platform::Location(file.string());
}

platform::Location TempFolder::makeFolder(std::string_view relative) const
{
    fs::create_directories(path_ / relative);
    return platform::Location::directory((path_ / relative).string());
}

platform::Location TempFolder::makeLink(std::string_view relative, const fs::path& target) const
{
    const fs::path link = path_ / relative;
    fs::create_directories(link.parent_path());
    fs::create_symlink(target, link);
    return platform::Location(link.string());
}

platform::Location TempFolder::makeFifo(std::string_view relative) const
{
    const fs::path fifo = path_ / relative;
    if (::mkfifo(fifo.c_str(), 0644) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
    return platform::Location(fifo.string());
}

platform::Location TempFolder::makeSocket(std::string_view relative) const
{
    const fs::path socketPath = path_ / relative;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.string().size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long");
    }
    socketPath.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!bound) {
        throw std::runtime_error("bind failed");
    }
    return platform::Location(socketPath.string());
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

platform::Bytes bytesOf(std::string_view text)
{
    const auto* data = reinterpret_cast<const std::byte*>(text.data());
    return platform::Bytes(data, data + text.size());
}

Snapshot snapshot(const fs::path& folder)
{
    Snapshot items;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(folder, error))) {
        return items;
    }
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const auto name = fs::relative(it->path(), folder).string();
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            items[name] = "link:" + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            items[name] = "folder";
        } else if (fs::is_regular_file(status)) {
            items[name] = "file:" + readText(it->path());
        } else {
            items[name] = "other";
        }
    }
    return items;
}

} // namespace zarpel::test_support
