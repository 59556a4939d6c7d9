// A file system that keeps in memory only what a disk would keep through a power loss: a file's
// bytes as its last fsync (or fdatasync) left them, a folder's entries as its last fsync left
// them. Creating the file ".power-cut" in its root cuts the power: everything not so flushed is
// lost at once, and the call fails with ECANCELED to say that it was done.
//
//   power_cut_fs MOUNTPOINT [--entries-at-once] [--no-links] [--no-exclusive-rename]
//                [--inode-per-name] [--case-folding]
//
// --entries-at-once: every change of a folder's entries is durable at once, as on file systems
// that write their metadata in order (file data still needs fsync). --no-links: no hard links
// and no rename without replacing, as FAT and many FUSE file systems. --no-exclusive-rename:
// hard links, but no rename without replacing. --inode-per-name: a file's inode number belongs
// to its name, as FUSE without use_ino and some network file systems show them: a hard link
// gives the new name a number of its own (a rename keeps the name's). --case-folding: names
// are told apart without regard to letter case, and kept as they were created, as on the Mac's
// default volumes. Runs in the foreground, single-threaded, until unmounted.
#define FUSE_USE_VERSION 35

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <fuse.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace power_cut {

struct Node {
    // Its place in `nodes`, plus one: what an open file or folder is known by.
    std::uint64_t handle = 0;
    bool folder = false;
    mode_t mode = 0;
    ino_t inode = 0;
    std::string data;
    std::string durableData;
    std::map<std::string, Node*> entries;
    std::map<std::string, Node*> durableEntries;
};

bool entriesAtOnce = false;
bool noLinks = false;
bool noExclusiveRename = false;
bool inodePerName = false;
bool caseFolding = false;
std::vector<std::unique_ptr<Node>> nodes; // never freed: a test's worth
ino_t nextInode = 1;

Node* make(bool folder, mode_t mode)
{
    nodes.push_back(std::make_unique<Node>());
    Node* node = nodes.back().get();
    node->folder = folder;
    node->mode = mode;
    node->inode = nextInode++;
    node->handle = nodes.size();
    return node;
}

Node* root = make(true, 0755);

// With --inode-per-name: each name's number, by folder, name and file.
std::map<std::tuple<Node*, std::string, Node*>, ino_t> nameInodes;

bool sameName(std::string_view a, std::string_view b)
{
    if (!caseFolding) {
        return a == b;
    }
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The entry that has the name, told apart as the file system does.
std::map<std::string, Node*>::iterator entryNamed(Node* folder, const std::string& name)
{
    if (!caseFolding) {
        return folder->entries.find(name);
    }
    return std::ranges::find_if(folder->entries,
                                [&](const auto& entry) { return sameName(entry.first, name); });
}

bool hasEntry(Node* folder, const std::string& name)
{
    return entryNamed(folder, name) != folder->entries.end();
}

// The number that getattr answers for `node` under `name` in `folder`.
ino_t inodeOf(Node* folder, const std::string& name, Node* node)
{
    if (!inodePerName || node->folder || folder == nullptr) {
        return node->inode;
    }
    const auto [at, made] = nameInodes.try_emplace({folder, name, node}, 0);
    if (made) {
        at->second = nextInode++;
    }
    return at->second;
}

void changed(Node* folder)
{
    if (entriesAtOnce) {
        folder->durableEntries = folder->entries;
    }
}

// The folder that holds `path`'s last component, and that component.
Node* parentOf(const char* path, std::string& name)
{
    const std::string_view whole(path);
    const auto slash = whole.rfind('/');
    name = std::string(whole.substr(slash + 1));
    Node* at = root;
    std::string_view rest = whole.substr(1, slash == 0 ? 0 : slash - 1);
    while (!rest.empty()) {
        const auto next = rest.find('/');
        const std::string part(rest.substr(0, next));
        const auto found = entryNamed(at, part);
        if (found == at->entries.end() || !found->second->folder) {
            return nullptr;
        }
        at = found->second;
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    return at;
}

Node* find(const char* path, fuse_file_info* file = nullptr)
{
    if (file != nullptr && file->fh != 0) {
        return nodes.at(file->fh - 1).get();
    }
    if (path == nullptr) {
        return nullptr;
    }
    if (std::string_view(path) == "/") {
        return root;
    }
    std::string name;
    Node* parent = parentOf(path, name);
    if (parent == nullptr) {
        return nullptr;
    }
    const auto found = entryNamed(parent, name);
    return found == parent->entries.end() ? nullptr : found->second;
}

// The folder and the entry's own name of `path`, when it names an entry.
std::pair<Node*, std::string> placeOf(const char* path)
{
    if (path == nullptr || std::string_view(path) == "/") {
        return {nullptr, {}};
    }
    std::string name;
    Node* parent = parentOf(path, name);
    if (parent == nullptr) {
        return {nullptr, {}};
    }
    const auto found = entryNamed(parent, name);
    return found == parent->entries.end() ? std::pair<Node*, std::string>{nullptr, {}}
                                          : std::pair{parent, found->first};
}

void cut(Node* folder)
{
    folder->entries = folder->durableEntries;
    for (auto& [name, node] : folder->entries) {
        if (node->folder) {
            cut(node);
        } else {
            node->data = node->durableData;
        }
    }
}

int getattr(const char* path, struct stat* status, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    *status = {};
    const auto [folder, name] = placeOf(path);
    status->st_ino = inodeOf(folder, name, node);
    status->st_mode = (node->folder ? S_IFDIR : S_IFREG) | node->mode;
    status->st_nlink = node->folder ? 2 : 1;
    status->st_size = static_cast<off_t>(node->data.size());
    status->st_uid = ::getuid();
    status->st_gid = ::getgid();
    return 0;
}

int readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file,
            fuse_readdir_flags)
{
    Node* node = find(path, file);
    if (node == nullptr || !node->folder) {
        return -ENOTDIR;
    }
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const auto& [name, entry] : node->entries) {
        fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    }
    return 0;
}

int opendir(const char* path, fuse_file_info* file)
{
    Node* node = find(path);
    if (node == nullptr) {
        return -ENOENT;
    }
    file->fh = node->handle;
    return 0;
}

int add(const char* path, bool folder, mode_t mode, Node** made)
{
    std::string name;
    Node* parent = parentOf(path, name);
    if (parent == nullptr) {
        return -ENOENT;
    }
    if (hasEntry(parent, name)) {
        return -EEXIST;
    }
    *made = make(folder, mode & 07777);
    parent->entries[name] = *made;
    changed(parent);
    return 0;
}

int mkdir(const char* path, mode_t mode)
{
    Node* made = nullptr;
    return add(path, true, mode, &made);
}

int create(const char* path, mode_t mode, fuse_file_info* file)
{
    if (std::string_view(path) == "/.power-cut") {
        cut(root);
        return -ECANCELED;
    }
    Node* made = nullptr;
    if (const int error = add(path, false, mode, &made); error != 0) {
        return error;
    }
    file->fh = made->handle;
    file->direct_io = 1;
    return 0;
}

int open(const char* path, fuse_file_info* file)
{
    Node* node = find(path);
    if (node == nullptr) {
        return -ENOENT;
    }
    if ((file->flags & O_TRUNC) != 0) {
        node->data.clear();
    }
    file->fh = node->handle;
    file->direct_io = 1;
    return 0;
}

int read(const char* path, char* into, size_t size, off_t offset, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (at >= node->data.size()) {
        return 0;
    }
    const std::size_t length = std::min(size, node->data.size() - at);
    std::copy_n(node->data.data() + at, length, into);
    return static_cast<int>(length);
}

int write(const char* path, const char* from, size_t size, off_t offset, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    const auto at = static_cast<std::size_t>(offset);
    if (node->data.size() < at + size) {
        node->data.resize(at + size);
    }
    std::copy_n(from, size, node->data.data() + at);
    return static_cast<int>(size);
}

int truncate(const char* path, off_t size, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    node->data.resize(static_cast<std::size_t>(size));
    return 0;
}

int fsync(const char* path, int, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    node->durableData = node->data;
    return 0;
}

int fsyncdir(const char* path, int, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    node->durableEntries = node->entries;
    return 0;
}

int remove(const char* path, bool folder)
{
    std::string name;
    Node* parent = parentOf(path, name);
    const auto found =
        parent == nullptr ? decltype(parent->entries)::iterator() : entryNamed(parent, name);
    if (parent == nullptr || found == parent->entries.end()) {
        return -ENOENT;
    }
    if (found->second->folder != folder) {
        return folder ? -ENOTDIR : -EISDIR;
    }
    if (folder && !found->second->entries.empty()) {
        return -ENOTEMPTY;
    }
    nameInodes.erase({parent, found->first, found->second});
    parent->entries.erase(found);
    changed(parent);
    return 0;
}

int unlink(const char* path)
{
    return remove(path, false);
}

int rmdir(const char* path)
{
    return remove(path, true);
}

int rename(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0 && (noLinks || noExclusiveRename || flags != RENAME_NOREPLACE)) {
        return -EINVAL;
    }
    std::string fromName;
    std::string toName;
    Node* fromParent = parentOf(from, fromName);
    Node* toParent = parentOf(to, toName);
    const auto source = fromParent == nullptr ? decltype(fromParent->entries)::iterator()
                                              : entryNamed(fromParent, fromName);
    if (fromParent == nullptr || toParent == nullptr || source == fromParent->entries.end()) {
        return -ENOENT;
    }
    const auto target = entryNamed(toParent, toName);
    if (flags == RENAME_NOREPLACE && target != toParent->entries.end()) {
        return -EEXIST;
    }
    Node* node = source->second;
    fromName = source->first;
    fromParent->entries.erase(source);
    // A name that differs only in letter case is the same entry on a folding file system: the
    // renamed item takes its place.
    if (const auto replaced = entryNamed(toParent, toName); replaced != toParent->entries.end()) {
        nameInodes.erase({toParent, replaced->first, replaced->second});
        toParent->entries.erase(replaced);
    }
    toParent->entries[toName] = node;
    // The name's number goes with it.
    if (const auto number = nameInodes.find({fromParent, fromName, node});
        number != nameInodes.end()) {
        const ino_t kept = number->second;
        nameInodes.erase(number);
        nameInodes[{toParent, toName, node}] = kept;
    }
    changed(fromParent);
    changed(toParent);
    return 0;
}

int link(const char* from, const char* to)
{
    if (noLinks) {
        return -EPERM;
    }
    Node* node = find(from);
    std::string name;
    Node* parent = parentOf(to, name);
    if (node == nullptr || parent == nullptr) {
        return -ENOENT;
    }
    if (hasEntry(parent, name)) {
        return -EEXIST;
    }
    parent->entries[name] = node;
    changed(parent);
    return 0;
}

int chmod(const char* path, mode_t mode, fuse_file_info* file)
{
    Node* node = find(path, file);
    if (node == nullptr) {
        return -ENOENT;
    }
    node->mode = mode & 07777;
    return 0;
}

int utimens(const char*, const timespec*, fuse_file_info*)
{
    return 0;
}

void* init(fuse_conn_info*, fuse_config* config)
{
    // Nothing cached in the kernel: after a cut, every look sees what survived.
    config->use_ino = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->hard_remove = 1;
    config->direct_io = 1;
    config->nullpath_ok = 1;
    return nullptr;
}

} // namespace power_cut

int main(int argc, char** argv)
{
    using namespace power_cut;
    std::vector<char*> arguments{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--entries-at-once") {
            entriesAtOnce = true;
        } else if (argument == "--no-links") {
            noLinks = true;
        } else if (argument == "--no-exclusive-rename") {
            noExclusiveRename = true;
        } else if (argument == "--inode-per-name") {
            inodePerName = true;
        } else if (argument == "--case-folding") {
            caseFolding = true;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    static char foreground[] = "-f";
    static char single[] = "-s";
    arguments.push_back(foreground);
    arguments.push_back(single);
    fuse_operations operations{};
    operations.init = power_cut::init;
    operations.getattr = power_cut::getattr;
    operations.readdir = power_cut::readdir;
    operations.opendir = power_cut::opendir;
    operations.mkdir = power_cut::mkdir;
    operations.create = power_cut::create;
    operations.open = power_cut::open;
    operations.read = power_cut::read;
    operations.write = power_cut::write;
    operations.truncate = power_cut::truncate;
    operations.fsync = power_cut::fsync;
    operations.fsyncdir = power_cut::fsyncdir;
    operations.unlink = power_cut::unlink;
    operations.rmdir = power_cut::rmdir;
    operations.rename = power_cut::rename;
    operations.link = power_cut::link;
    operations.chmod = power_cut::chmod;
    operations.utimens = power_cut::utimens;
    return fuse_main(static_cast<int>(arguments.size()), arguments.data(), &operations, nullptr);
}
