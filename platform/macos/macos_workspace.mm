#include "platform/macos/macos_workspace.h"

#include "platform/macos/cocoa_text.h"

#import <AppKit/AppKit.h>

namespace zarpel::platform {

std::optional<Location> MacWorkspace::applicationLocation(std::string_view bundleIdentifier)
{
    @autoreleasepool {
        NSURL* application = [[NSWorkspace sharedWorkspace]
            URLForApplicationWithBundleIdentifier:cocoa::text(bundleIdentifier)];
        if (application == nil || !application.isFileURL) {
            return std::nullopt;
        }
        // An application is a bundle, a folder.
        return Location::directory(cocoa::text(application.path));
    }
}

std::vector<int> MacWorkspace::runningProcesses(std::string_view bundleIdentifier)
{
    @autoreleasepool {
        // The running applications' list changes only as the main run loop turns. A setup run
        // asks twice inside one action, so the loop turns once here, without waiting, to take in
        // what has started or ended since: otherwise the second answer would repeat the first.
        if ([NSThread isMainThread]) {
            [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode beforeDate:[NSDate date]];
        }
        std::vector<int> found;
        NSArray* running = [NSRunningApplication
            runningApplicationsWithBundleIdentifier:cocoa::text(bundleIdentifier)];
        for (NSRunningApplication* application in running) {
            found.push_back(static_cast<int>(application.processIdentifier));
        }
        return found;
    }
}

void MacWorkspace::launchApplication(const Location& application)
{
    @autoreleasepool {
        // A fresh configuration each time: the system's defaults, which bring an instance that
        // runs already to the front instead of starting another. The outcome is not awaited.
        [[NSWorkspace sharedWorkspace]
            openApplicationAtURL:cocoa::fileURL(Location::directory(application.path()))
                   configuration:[NSWorkspaceOpenConfiguration configuration]
               completionHandler:nil];
    }
}

bool MacWorkspace::openWebPage(std::string_view url)
{
    @autoreleasepool {
        NSURL* page = [NSURL URLWithString:cocoa::text(url)];
        return page != nil && [[NSWorkspace sharedWorkspace] openURL:page];
    }
}

} // namespace zarpel::platform
