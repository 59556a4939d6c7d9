#include "tests/support/scoped_home.h"

#include <cstdlib>

namespace zarpel::test_support {

ScopedHome::ScopedHome()
{
    if (const char* home = std::getenv("HOME")) {
        previous_ = home;
    }
    ::setenv("HOME", temp.path().c_str(), 1);
}

ScopedHome::~ScopedHome()
{
    if (previous_) {
        ::setenv("HOME", previous_->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

platform::Location ScopedHome::documentsLocation() const
{
    return platform::Location::directory((temp.path() / documents()).string());
}

} // namespace zarpel::test_support
