#include "tests/support/faulty_file_manager.h"

#include "platform/posix/posix_io.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace zarpel::test_support {

// Flips the first byte of what it passes on.
class CorruptingSink final : public platform::ByteSink {
public:
    explicit CorruptingSink(platform::ByteSink& sink)
        : sink_(sink)
    {
    }
    std::span<std::byte> buffer() override { return last_ = sink_.buffer(); }
    bool received(std::size_t length, bool last) override
    {
        if (length > 0 && !done_) {
            last_[0] ^= std::byte{0x20};
            done_ = true;
        }
        return sink_.received(length, last);
    }

private:
    platform::ByteSink& sink_;
    std::span<std::byte> last_;
    bool done_ = false;
};

// A real folder whose every operation counts and can fail, as its file manager's do.
class FaultyFolder final : public platform::Folder {
public:
    FaultyFolder(std::unique_ptr<platform::Folder> real, FaultyFileManager& files)
        : real_(std::move(real))
        , files_(files)
    {
    }

    const platform::Location& location() const override { return real_->location(); }
    bool lockExclusively() override
    {
        files_.enter("lock", location());
        return real_->lockExclusively();
    }
    bool holdsLock() const override { return real_->holdsLock(); }
    void listEntries(const std::function<void(std::string_view name)>& visit) override
    {
        files_.enter("list", location());
        real_->listEntries(visit);
    }
    bool entryExists(std::string_view name) override
    {
        files_.calls.push_back("exists " + entry(name).path());
        return real_->entryExists(name);
    }
    std::unique_ptr<platform::Folder> openFolder(std::string_view name) override
    {
        files_.enter("open-folder", entry(name));
        return std::make_unique<FaultyFolder>(real_->openFolder(name), files_);
    }
    std::unique_ptr<platform::Folder> createFolder(std::string_view name) override
    {
        files_.enter("create-folder", entry(name));
        auto created = std::make_unique<FaultyFolder>(real_->createFolder(name), files_);
        files_.changedDisk();
        return created;
    }
    platform::FileIdentity readFile(std::string_view name, platform::ByteSink& sink,
                                    std::size_t limit) override
    {
        files_.enter("read", entry(name));
        if (files_.corruptReadsOf && *files_.corruptReadsOf == entry(name)) {
            CorruptingSink corrupting(sink);
            return real_->readFile(name, corrupting, limit);
        }
        return real_->readFile(name, sink, limit);
    }
    platform::FileIdentity publishFile(std::string_view name, const platform::Bytes& bytes) override
    {
        files_.enter("publish", entry(name));
        const auto identity = real_->publishFile(name, bytes);
        files_.changedDisk();
        return identity;
    }
    bool isOwnFile(std::string_view name) override
    {
        files_.calls.push_back("own " + entry(name).path());
        return real_->isOwnFile(name);
    }
    std::optional<platform::FileIdentity> completeFile(std::string_view name,
                                                       const platform::Bytes& bytes) override
    {
        files_.enter("complete", entry(name));
        const auto identity = real_->completeFile(name, bytes);
        files_.changedDisk();
        return identity;
    }
    void removeFile(std::string_view name, const platform::FileIdentity& identity) override
    {
        files_.enter("remove", entry(name));
        real_->removeFile(name, identity);
        files_.changedDisk();
    }
    bool isLeftoverTemporary(std::string_view name) const override
    {
        return real_->isLeftoverTemporary(name);
    }
    void removeLeftoverTemporary(std::string_view name) override
    {
        files_.enter("remove-leftover", entry(name));
        real_->removeLeftoverTemporary(name);
        files_.changedDisk();
    }

private:
    platform::Location entry(std::string_view name) const { return location().appending(name); }

    std::unique_ptr<platform::Folder> real_;
    FaultyFileManager& files_;
};

namespace {

// The file layer's operation that a recorded call stands for.
platform::FileError::Operation operationOf(std::string_view call)
{
    using Operation = platform::FileError::Operation;
    if (call == "publish") {
        return Operation::write;
    }
    if (call == "create-folder") {
        return Operation::createFolder;
    }
    if (call == "remove" || call == "remove-leftover") {
        return Operation::remove;
    }
    if (call == "list" || call == "lock" || call == "open-folder") {
        return Operation::list;
    }
    return Operation::read;
}

} // namespace

void FaultyFileManager::enter(const char* operation, const platform::Location& item)
{
    calls.push_back(std::string(operation) + " " + item.path());
    if (beforeEach) {
        beforeEach(calls.back());
    }
    ++count_;
    const bool fail = (mode_ == Mode::once && count_ == failAt_) ||
                      (mode_ == Mode::fromThenOn && count_ >= failAt_) ||
                      std::ranges::find(also_, count_) != also_.end();
    if (fail) {
        if (outOfMemory) {
            faults_.push_back({"out of memory", operation, item, changed_});
            throw std::bad_alloc();
        }
        // A disk error, the one failure that any operation can meet anywhere; made as the file
        // layer makes its own, through its mapping of the system's error numbers.
        const int error = accessRefused ? EPERM : EIO;
        const platform::FileError fault(operationOf(operation), item,
                                        platform::posix::reasonOf(error),
                                        {error, std::system_category()});
        faults_.push_back({fault.what(), operation, item, changed_});
        throw fault;
    }
}

platform::Existence FaultyFileManager::existence(const platform::Location& location)
{
    calls.push_back("exists " + location.path());
    if (cannotTell && *cannotTell == location) {
        return platform::Existence::unknown;
    }
    return real_.existence(location);
}

platform::Bytes FaultyFileManager::readWholeFile(const platform::Location& file)
{
    enter("read", file);
    platform::Bytes bytes = real_.readWholeFile(file);
    if (corruptReadsOf && *corruptReadsOf == file) {
        bytes.push_back(std::byte{'!'});
    }
    return bytes;
}

platform::FileType FaultyFileManager::itemType(const platform::Location& item)
{
    enter("attributes", item);
    return real_.itemType(item);
}

std::unique_ptr<platform::Folder> FaultyFileManager::openFolder(const platform::Location& folder)
{
    enter("open-folder", folder);
    return std::make_unique<FaultyFolder>(real_.openFolder(folder), *this);
}

} // namespace zarpel::test_support
