// Pictures of the Mac window in each of its states, and of its folder panel as it opens and as
// it refuses a folder, for the walk-through's pictures mode: the real SetupApp on GNUstep under
// Xvfb, with stand-in services where a state needs PowerPoint or a user's answer, each outcome
// reached by a real setup run; the panel pictures with the real NSOpenPanel. GNUstep draws the
// windows' title bars itself and shows the main menu as a menu bar across the top of the
// screen, as a Mac does; each picture is the menu bar's left part above the windows it shows,
// title bars included, at their places relative to each other; a window drawn without its title
// bar, or a main menu that is not a menu bar, is no picture. Prints "file, a tab, caption" for
// each picture written.
//   window_pictures FOLDER
#include "app/appkit/setup_app.h"
#include "app/shared/window_texts.h"
#include "platform/macos/cocoa_text.h"
#include "platform/macos/macos_folder_panel.h"
#include "platform/macos/strong.h"
#include "tests/appkit/modal_watch.h"
#include "tests/support/fakes.h"
#include "tests/support/faulty_file_manager.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// A window as the screen shows it, its title bar and border included: on GNUstep, drawing its
// own decorations, the content view's superview is the whole window.
NSBitmapImageRep* look(NSWindow* window)
{
    NSView* whole = [[window contentView] superview];
    [window display];
    [whole lockFocus];
    NSBitmapImageRep* image =
        [[[NSBitmapImageRep alloc] initWithFocusedViewRect:[whole bounds]] autorelease];
    [whole unlockFocus];
    return image;
}

// Whether `image` is 8-bit RGBA in one plane, as GNUstep captures a window.
bool rgba(NSBitmapImageRep* image)
{
    return image != nil && [image bitsPerPixel] == 32 && [image samplesPerPixel] == 4 &&
           [image bitsPerSample] == 8 && ![image isPlanar];
}

// Copies `image` into `canvas` with its top left corner at column `x`, row `y` (from the top),
// as much of it as fits.
void place(NSBitmapImageRep* image, NSBitmapImageRep* canvas, NSInteger x, NSInteger y)
{
    const NSInteger left = std::max<NSInteger>(x, 0);
    const NSInteger right = std::min([canvas pixelsWide], x + [image pixelsWide]);
    for (NSInteger row = std::max<NSInteger>(y, 0);
         row < std::min([canvas pixelsHigh], y + [image pixelsHigh]); ++row) {
        if (left < right) {
            std::memcpy([canvas bitmapData] + row * [canvas bytesPerRow] + left * 4,
                        [image bitmapData] + (row - y) * [image bytesPerRow] + (left - x) * 4,
                        static_cast<std::size_t>(right - left) * 4);
        }
    }
}

// The menu bar's left part, where the application's menus are, above `windows` (back to front)
// at their places relative to each other, as PNG; where they leave a gap, the desktop's grey.
bool save(const std::vector<NSWindow*>& windows, const fs::path& file)
{
    NSWindow* bar = [[NSApp mainMenu] window];
    if (bar == nil || windows.empty() || NSWidth([bar frame]) < NSWidth([[bar screen] frame])) {
        std::fprintf(stderr, "window_pictures: the main menu is not a menu bar across the "
                             "screen\n");
        return false;
    }
    NSRect shown = [windows.front() frame];
    for (NSWindow* window : windows) {
        shown = NSUnionRect(shown, [window frame]);
    }
    NSBitmapImageRep* menus = look(bar);
    const NSInteger below = [menus pixelsHigh];
    NSBitmapImageRep* canvas = [[[NSBitmapImageRep alloc]
        initWithBitmapDataPlanes:nullptr
                      pixelsWide:static_cast<NSInteger>(NSWidth(shown))
                      pixelsHigh:static_cast<NSInteger>(NSHeight(shown)) + below
                   bitsPerSample:8
                 samplesPerPixel:4
                        hasAlpha:YES
                        isPlanar:NO
                  colorSpaceName:NSDeviceRGBColorSpace
                     bytesPerRow:0
                    bitsPerPixel:0] autorelease];
    if (!rgba(menus) || !rgba(canvas)) {
        return false;
    }
    std::memset([canvas bitmapData], 0x70, [canvas bytesPerRow] * [canvas pixelsHigh]);
    place(menus, canvas, 0, 0);
    for (NSWindow* window : windows) {
        NSBitmapImageRep* image = look(window);
        if (!rgba(image)) {
            return false;
        }
        if ([image pixelsHigh] <= NSHeight([[window contentView] frame])) {
            std::fprintf(stderr, "window_pictures: \"%s\" is drawn without its title bar\n",
                         [[window title] UTF8String]);
            return false;
        }
        const NSRect frame = [window frame];
        place(image, canvas, static_cast<NSInteger>(NSMinX(frame) - NSMinX(shown)),
              below + static_cast<NSInteger>(NSMaxY(shown) - NSMaxY(frame)));
    }
    NSData* png = [canvas representationUsingType:NSPNGFileType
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
    // The main menu is set on the run loop's next turn.
    [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
    // Refused from the run's first file operation on, after the window read its picture.
    if (p.accessRefused) {
        files.accessRefused = true;
        files.failAt(files.operations() + 1, test_support::FaultyFileManager::Mode::fromThenOn);
    }
    if (p.install) {
        [[app.get() installButton] performClick:nil];
    }
    const std::string file = std::string("appkit-") + p.name + ".png";
    const bool saved = save({[app.get() window]}, folder / file);
    [[app.get() window] close];
    if (saved) {
        std::printf("%s\t%s\n", file.c_str(), p.caption);
    }
    return saved;
}

// The real folder panel as the setup opens it, in PowerPoint's container, then its refusal of
// the container, confirmed as it opened: GNUstep's alert over the panel. The panel is then
// cancelled.
bool takePanel(const fs::path& folder)
{
    test_support::TempFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    home.makeFolder(documents);
    test_support::FakeWorkspace workspace;
    test_support::FakeBundle bundle;
    test_support::FaultyFileManager files;
    platform::MacFolderPanel panel;
    bundle.folder = platform::Location::directory(ZARPEL_RESOURCES_DIR);
    workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
    workspace.runningCounts = {0};
    const auto app = platform::cocoa::Strong<SetupApp>::adopt(
        [[SetupApp alloc] initWithServices:platform::Services{workspace, bundle, files, panel}]);
    [app.get() applicationDidFinishLaunching:nil];
    [[NSRunLoop currentRunLoop] runUntilDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
    NSWindow* window = [app.get() window];
    std::vector<std::string> shots;
    bool saved = true;
    const auto shoot = [&](const std::vector<NSWindow*>& windows, const char* name,
                           const char* caption) {
        const std::string file = std::string("appkit-") + name + ".png";
        if (save(windows, folder / file)) {
            shots.push_back(file + "\t" + caption);
        } else {
            std::fprintf(stderr, "window_pictures: no picture of \"%s\"\n", name);
            saved = false;
        }
    };
    bool refused = false;
    {
        const test_support::ScopedModalWatch watch([&](NSWindow* opened) {
            // Its columns are filled on the modal loop's first turns.
            [[NSRunLoop currentRunLoop] runMode:NSModalPanelRunLoopMode
                                     beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.2]];
            shoot({window, opened}, "panel",
                  "\"Set up Zarpel\" clicked: the folder panel opens in PowerPoint's container");
            const test_support::ScopedModalWatch alert([&](NSWindow* shown) {
                refused = shown != opened;
                shoot({window, opened, shown}, "panel-refusal",
                      "\"OK\" in the container: refused, an alert over the panel says why");
                // The watch ends the alert's session; GNUstep's alert sees that only at its next
                // event, which is posted for it here.
                [NSApp postEvent:[NSEvent otherEventWithType:NSApplicationDefined
                                                    location:NSZeroPoint
                                               modifierFlags:0
                                                   timestamp:0
                                                windowNumber:0
                                                     context:nil
                                                     subtype:0
                                                       data1:0
                                                       data2:0]
                         atStart:NO];
            });
            [static_cast<NSOpenPanel*>(opened) ok:nil];
        });
        [[app.get() installButton] performClick:nil];
    }
    [window close];
    if (!refused) {
        std::fprintf(stderr, "window_pictures: the panel did not refuse its container\n");
        return false;
    }
    for (const std::string& shot : shots) {
        std::printf("%s\n", shot.c_str());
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
        // Set before the application connects to the display: GNUstep then draws the title bars
        // and shows the menu bar.
        [[NSUserDefaults standardUserDefaults]
            registerDefaults:[NSDictionary
                                 dictionaryWithObjectsAndKeys:@"NO",
                                                              @"GSBackHandlesWindowDecorations",
                                                              @"NSMacintoshInterfaceStyle",
                                                              @"NSMenuInterfaceStyle", nil]];
        [NSApplication sharedApplication];
        // GNUstep's menu bar titles the application's menu with the program's name, which is
        // the application's own ("Zarpel Setup", as a Mac titles it from the bundle's name).
        [[NSProcessInfo processInfo]
            setProcessName:platform::cocoa::text(window_texts::applicationMenu)];
        for (const Picture& p : pictures) {
            if (!take(p, argv[1])) {
                std::fprintf(stderr, "window_pictures: no picture of \"%s\"\n", p.name);
                status = 1;
            }
        }
        if (!takePanel(argv[1])) {
            status = 1;
        }
    }
    return status;
}
