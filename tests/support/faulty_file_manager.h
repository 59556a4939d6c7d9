#pragma once

#include "platform/file_error.h"
#include "platform/posix/posix_file_manager.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zarpel::test_support {

// Wraps the real file manager and fails chosen operations, for faults that a real folder cannot
// be made to show while running as root. Every operation that can fail counts, in call order,
// starting at 1, the operations of the folders it opens included; existence queries and name
// tests cannot fail and do not count.
class FaultyFileManager final : public platform::FileManager {
public:
    enum class Mode { none, once, fromThenOn };

    explicit FaultyFileManager(platform::PosixOptions options = {})
        : real_(std::move(options))
    {
    }

    // Fails operation number `at` (once), or it and every later one (fromThenOn).
    void failAt(int at, Mode mode)
    {
        failAt_ = at;
        mode_ = mode;
    }
    // Fails operation number `at` as well, once.
    void alsoFailAt(int at) { also_.push_back(at); }
    // The faults are std::bad_alloc instead of FileError: a failure of neither the engine nor
    // the file layer.
    bool outOfMemory = false;
    // The faults are the system's refusal of access (EPERM), as a sandbox's or a declined
    // consent's, instead of a disk error.
    bool accessRefused = false;
    // Returns altered bytes when reading back this file.
    std::optional<platform::Location> corruptReadsOf;
    // Whether an item exists here cannot be told, as where looking is not permitted.
    std::optional<platform::Location> cannotTell;
    // Called with each operation's record ("remove /path") just before it is made.
    std::function<void(const std::string& call)> beforeEach;

    int operations() const { return count_; }
    // Whether a write, folder creation or removal has succeeded so far.
    bool changed() const { return changed_; }
    struct Fault {
        std::string message;
        std::string operation;
        platform::Location item;
        bool afterChange;
    };
    // Every fault thrown, in order.
    const std::vector<Fault>& faults() const { return faults_; }
    std::vector<std::string> calls;

    platform::Location homeFolder() override { return real_.homeFolder(); }
    platform::Existence existence(const platform::Location& location) override;
    platform::Bytes readWholeFile(const platform::Location& file) override;
    platform::FileType itemType(const platform::Location& item) override;
    std::unique_ptr<platform::Folder> openFolder(const platform::Location& folder) override;

private:
    friend class FaultyFolder;

    // Records the call and throws the fault when it is this call's turn.
    void enter(const char* operation, const platform::Location& item);
    void changedDisk() { changed_ = true; }

    platform::PosixFileManager real_;
    int failAt_ = 0;
    Mode mode_ = Mode::none;
    std::vector<int> also_;
    int count_ = 0;
    bool changed_ = false;
    std::vector<Fault> faults_;
};

} // namespace zarpel::test_support
