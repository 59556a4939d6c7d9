// What the App Sandbox does to the setup's steps on the Mac it runs on, printed one line a step:
// the container test before the panel, where the panel opens (and the folders it shows) when
// asked to start at PowerPoint's container, and what opening the container's Documents folder
// gives. The macOS workflow signs it ad hoc with the release's entitlements, so that it runs in
// the sandbox as users run the program, and bounds it in time: a system prompt cannot hang the
// job. The panel is cancelled by itself after a few seconds; nothing is written.
#include "platform/file_error.h"
#include "platform/macos/cocoa_text.h"
#include "platform/macos/sandbox_home.h"
#include "platform/posix/posix_file_manager.h"

#import <AppKit/AppKit.h>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

using zarpel::platform::Location;

void say(const std::string& step, const std::string& answer)
{
    std::printf("sandbox probe: %s: %s\n", step.c_str(), answer.c_str());
    std::fflush(stdout);
}

std::string errorOf(const zarpel::platform::FileError& error)
{
    return std::string(error.what()) + " (" + error.code().message() + ")";
}

} // namespace

// Cancels the panel once it has been up for a while, noting the folder it shows first.
@interface ProbePanelWatch : NSObject <NSOpenSavePanelDelegate>
@end

@implementation ProbePanelWatch

- (void)noteAndCancel:(NSOpenPanel*)panel
{
    say("the panel shows, once up", zarpel::platform::cocoa::text(panel.directoryURL.path));
    [panel cancel:nil];
}

- (void)panel:(id)sender didChangeToDirectoryURL:(NSURL*)url
{
    (void)sender;
    say("the panel moved to", zarpel::platform::cocoa::text(url.path));
}

@end

int main()
{
    @autoreleasepool {
        [NSApplication sharedApplication];
        const passwd* account = ::getpwuid(::getuid());
        const std::string home = zarpel::platform::homeOutsideSandbox(
            std::getenv("HOME"), account != nullptr ? account->pw_dir : nullptr);
        say("HOME", std::getenv("HOME") != nullptr ? std::getenv("HOME") : "(none)");
        say("the account's home", home);
        const Location container =
            Location::directory(home + "/Library/Containers/com.microsoft.Powerpoint");
        const Location documents = Location::directory(container.path() + "Data/Documents");

        zarpel::platform::PosixOptions options;
        options.homeRule = zarpel::platform::homeOutsideSandbox;
        zarpel::platform::PosixFileManager files(options);
        const auto existence = files.existence(documents);
        say("the container test", existence == zarpel::platform::Existence::exists ? "there"
                                  : existence == zarpel::platform::Existence::missing
                                      ? "missing"
                                      : "cannot tell");

        NSOpenPanel* panel = [NSOpenPanel openPanel];
        panel.canChooseFiles = NO;
        panel.canChooseDirectories = YES;
        panel.directoryURL = zarpel::platform::cocoa::fileURL(container);
        ProbePanelWatch* watch = [[ProbePanelWatch alloc] init];
        panel.delegate = watch;
        [watch performSelector:@selector(noteAndCancel:)
                    withObject:panel
                    afterDelay:5
                       inModes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
        const NSModalResponse response = [panel runModal];
        panel.delegate = nil;
        say("the panel closed", response == NSModalResponseOK ? "confirmed" : "cancelled");
        say("the panel closed in", zarpel::platform::cocoa::text(panel.directoryURL.path));

        try {
            files.openFolder(documents);
            say("opening Documents without a grant", "opened");
        } catch (const zarpel::platform::FileError& error) {
            say("opening Documents without a grant", errorOf(error));
        }
        say("the one-call open given up", files.opensComponentByComponent() ? "yes" : "no");
    }
    return 0;
}
