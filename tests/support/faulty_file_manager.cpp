#include "tests/support/faulty_file_manager.h"

#include <algorithm>

namespace testing_support {

void FaultyFileManager::enter(const char* operation, const platform::Location& item)
{
    calls.push_back(std::string(operation) + " " + item.path());
    ++count_;
    const bool fail = (mode_ == Mode::once && count_ == failAt_) ||
                      (mode_ == Mode::fromThenOn && count_ >= failAt_) ||
                      std::ranges::find(also_, count_) != also_.end();
    if (fail) {
        faults_.push_back({"Injected fault " + std::to_string(count_) + " in " + operation + ".",
                           operation, item, changed_});
        throw platform::FileError(faults_.back().message,
                                  std::make_error_code(std::errc::io_error));
    }
}

bool FaultyFileManager::fileExists(const platform::Location& location)
{
    calls.push_back("exists " + location.path());
    return real_.fileExists(location);
}

std::vector<platform::Location>
FaultyFileManager::contentsOfDirectory(const platform::Location& folder)
{
    enter("list", folder);
    return real_.contentsOfDirectory(folder);
}

platform::Bytes FaultyFileManager::contentsOfFile(const platform::Location& file)
{
    enter("read", file);
    platform::Bytes bytes = real_.contentsOfFile(file);
    if (corruptReadsOf && *corruptReadsOf == file) {
        bytes.push_back(std::byte{'!'});
    }
    return bytes;
}

platform::FileAttributes FaultyFileManager::attributesOfItem(const platform::Location& item)
{
    enter("attributes", item);
    return real_.attributesOfItem(item);
}

void FaultyFileManager::createDirectory(const platform::Location& folder)
{
    enter("create-folder", folder);
    real_.createDirectory(folder);
    changed_ = true;
}

void FaultyFileManager::writeNewFile(const platform::Location& file, const platform::Bytes& bytes)
{
    enter("write", file);
    real_.writeNewFile(file, bytes);
    changed_ = true;
}

void FaultyFileManager::removeItem(const platform::Location& item)
{
    enter("remove", item);
    real_.removeItem(item);
    changed_ = true;
}

} // namespace testing_support
