// Pictures of the Mac window in each of its states, for the walk-through's pictures mode: the
// real SetupApp on GNUstep under Xvfb, with stand-in services where a state needs PowerPoint or a
// user's answer, each outcome reached by a real setup run. Prints "file, a tab, caption" for
// each picture written.
//   window_pictures FOLDER
#include "app/appkit/setup_app.h"
#include "platform/macos/strong.h"
#include "tests/support/fakes.h"
#include "tests/support/faulty_file_manager.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using namespace zarpel;
namespace fs = std::filesystem;

constexpr const char* documents = "Library/Containers/com.microsoft.Powerpoint/Data/Documents";

struct Picture {
    const char* name;
    const char* caption;
    bool install = true;
    bool powerPoint = true;
    int running = 0;
    bool container = true;
    // The panel's answer below the home folder; none cancels.
    const char* answer = documents;
    bool manifests = true;
    bool accessRefused = false;
};

// The window's content as the screen shows it, as PNG.
bool save(NSWindow* window, const fs::path& file)
{
    NSView* content = [window contentView];
    [window display];
    [content lockFocus];
    NSBitmapImageRep* image =
        [[[NSBitmapImageRep alloc] initWithFocusedViewRect:[content bounds]] autorelease];
    [content unlockFocus];
    NSData* png = [image representationUsingType:NSPNGFileType
                                      properties:[NSDictionary dictionary]];
    return png != nil && [png writeToFile:[NSString stringWithUTF8String:file.c_str()]
                               atomically:YES];
}

bool take(const Picture& p, const fs::path& folder)
{
    test_support::TempFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    if (p.container) {
        home.makeFolder(documents);
    }
    test_support::TempFolder empty;
    test_support::FakeWorkspace workspace;
    test_support::FakeBundle bundle;
    test_support::FakeFolderPanel panel;
    test_support::FaultyFileManager files;
    bundle.folder =
        platform::Location::directory(p.manifests ? ZARPEL_RESOURCES_DIR : empty.path().string());
    if (p.powerPoint) {
        workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
    }
    workspace.runningCounts = {p.running};
    if (p.answer != nullptr) {
        panel.answer = platform::Location::directory((home.path() / p.answer).string());
    }
    const auto app = platform::cocoa::Strong<SetupApp>::adopt(
        [[SetupApp alloc] initWithServices:platform::Services{workspace, bundle, files, panel}]);
    [app.get() applicationDidFinishLaunching:nil];
    // Refused from the run's first file operation on, after the window read its picture.
    if (p.accessRefused) {
        files.accessRefused = true;
        files.failAt(files.operations() + 1, test_support::FaultyFileManager::Mode::fromThenOn);
    }
    if (p.install) {
        [[app.get() installButton] performClick:nil];
    }
    const std::string file = std::string("appkit-") + p.name + ".png";
    const bool saved = save([app.get() window], folder / file);
    [[app.get() window] close];
    if (saved) {
        std::printf("%s\t%s\n", file.c_str(), p.caption);
    }
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pictures FOLDER\n");
        return 2;
    }
    const Picture pictures[] = {
        {.name = "launch", .caption = "At launch", .install = false},
        {.name = "not-installed", .caption = "PowerPoint is not installed", .powerPoint = false},
        {.name = "running", .caption = "PowerPoint is running", .running = 1},
        {.name = "never-opened", .caption = "PowerPoint was never opened", .container = false},
        {.name = "cancelled", .caption = "The panel was cancelled", .answer = nullptr},
        {.name = "different-folder",
         .caption = "The panel answered another folder",
         .answer = "Documents"},
        {.name = "refused",
         .caption = "macOS refused access after the grant",
         .accessRefused = true},
        {.name = "failed",
         .caption = "The install failed: no manifests to install",
         .manifests = false},
        {.name = "success", .caption = "Setup succeeded"},
    };
    int status = 0;
    @autoreleasepool {
        [NSApplication sharedApplication];
        for (const Picture& p : pictures) {
            if (!take(p, argv[1])) {
                std::fprintf(stderr, "window_pictures: no picture of \"%s\"\n", p.name);
                status = 1;
            }
        }
    }
    return status;
}
