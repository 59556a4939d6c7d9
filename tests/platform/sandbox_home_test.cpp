#include "platform/macos/sandbox_home.h"

#include <gtest/gtest.h>

namespace zarpel {

namespace {

struct Case {
    const char* environment;
    const char* account;
    const char* expected;
};

TEST(SandboxHome, IsTheAccountsOwnEvenInsideTheSandbox)
{
    const Case cases[] = {
        {"/Users/ann", "/Users/ann", "/Users/ann"},
        // A sandboxed app's HOME is its own container; PowerPoint's lies beside it.
        {"/Users/ann/Library/Containers/com.zarpel.setup/Data", "/Users/ann", "/Users/ann"},
        {"/Users/ann/Library/Containers/com.zarpel.setup/Data", "/Users/ann/", "/Users/ann/"},
        // Anything else that HOME names is the user's choice, tests' temporary homes included.
        {"/tmp/home", "/Users/ann", "/tmp/home"},
        {"/Users/ann/Library/Containers/", "/Users/ann", "/Users/ann/Library/Containers/"},
        {"/Users/ann/Library/ContainersX/a", "/Users/ann", "/Users/ann/Library/ContainersX/a"},
        {nullptr, "/Users/ann", "/Users/ann"},
        {"relative", "/Users/ann", "/Users/ann"},
        {"", nullptr, "/"},
        {"/home/bob", nullptr, "/home/bob"},
    };
    for (const auto& [environment, account, expected] : cases) {
        EXPECT_EQ(platform::homeOutsideSandbox(environment, account), expected)
            << (environment ? environment : "(none)") << " / " << (account ? account : "(none)");
    }
}

} // namespace

} // namespace zarpel
