#pragma once

#include "platform/location.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <optional>
#include <string>

namespace zarpel::test_support {

// A temporary home folder for the real file manager, which reads HOME; the previous HOME (or
// its absence) comes back when this ends, however the test ends.
class ScopedHome {
public:
    ScopedHome();
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;
    ~ScopedHome();

    TempFolder temp;
    std::string container() const { return "Library/Containers/com.microsoft.Powerpoint"; }
    std::string documents() const
    {
        return (std::filesystem::path(container()) / "Data/Documents").string();
    }
    platform::Location documentsLocation() const;

private:
    std::optional<std::string> previous_;
};

} // namespace zarpel::test_support
