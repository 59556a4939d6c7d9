#include "tests/support/real_file_manager.h"

#include "platform/posix/posix_file_manager.h"

namespace zarpel::test_support {

platform::FileManager& realFileManager()
{
    static platform::PosixFileManager files;
    return files;
}

} // namespace zarpel::test_support
