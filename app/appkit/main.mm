#include "app/appkit/setup_app.h"
#include "platform/system_services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The release workflow's launch check: once the window's first frame is up, say so and quit.
@interface FirstFrameCheck : NSObject
- (void)launched:(NSNotification*)notification;
@end

@implementation FirstFrameCheck

- (void)launched:(NSNotification*)notification
{
    (void)notification;
    // Performed after the run loop has turned once more, when the window has been drawn.
    [self performSelector:@selector(quit) withObject:nil afterDelay:0];
}

- (void)quit
{
    NSWindow* window = [static_cast<SetupApp*>([NSApplication sharedApplication].delegate) window];
    if (window == nil || ![window isVisible]) {
        std::fputs("Zarpel Setup: no window was shown.\n", stderr);
        std::exit(1);
    }
    [window displayIfNeeded];
    std::puts("Zarpel Setup: first frame shown.");
    std::fflush(stdout);
    // Nothing is saved on exit and no termination callback is handled, so the process simply
    // ends; GNUstep's terminate: would first wait for its notification daemons.
    std::exit(0);
}

@end

int main(int argc, char** argv)
{
    @autoreleasepool {
        NSApplication* app = [NSApplication sharedApplication];
        // The services and the one delegate live as long as the process; the application does
        // not own the delegate.
        static const zarpel::platform::SystemServices system =
            zarpel::platform::makeSystemServices();
        static SetupApp* delegate = [[SetupApp alloc] initWithServices:system.services()];
        app.delegate = delegate;
        static FirstFrameCheck* check = nil;
        if (argc == 2 && std::strcmp(argv[1], "--quit-after-first-frame") == 0) {
            check = [[FirstFrameCheck alloc] init];
            [[NSNotificationCenter defaultCenter]
                addObserver:check
                   selector:@selector(launched:)
                       name:NSApplicationDidFinishLaunchingNotification
                     object:nil];
        }
        [app run];
    }
    return 0;
}
