// The Mac code's tests run in an application: AppKit on a Mac, GNUstep's under Xvfb on Linux.
// GNUstep writes its defaults into the home folder, so the process gets a throw-away one.
#import <AppKit/AppKit.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    std::string home = (std::filesystem::temp_directory_path() / "zarpel-macos-XXXXXX").string();
    if (::mkdtemp(home.data()) == nullptr) {
        return 2;
    }
    ::setenv("HOME", home.c_str(), 1);
    int status = 0;
    @autoreleasepool {
        [NSApplication sharedApplication];
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    std::filesystem::remove_all(home);
    return status;
}
