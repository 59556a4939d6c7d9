#pragma once

#include "platform/file_manager.h"

namespace zarpel::test_support {

// The system's own file manager, for tests that work on real folders without faults.
platform::FileManager& realFileManager();

} // namespace zarpel::test_support
