// Starts the Mac program on GNUstep as its entry point (app/appkit/main.mm) does and ends at the
// window's first frame.
#include "app/appkit/setup_app.h"
#include "bench/gnustep_first_frame.h"
#include "platform/system_services.h"

int main()
{
    @autoreleasepool {
        zarpel::bench::reportFirstFrame([] {
            return [static_cast<SetupApp*>([NSApplication sharedApplication].delegate) window];
        });
        NSApplication* app = [NSApplication sharedApplication];
        static const zarpel::platform::SystemServices system =
            zarpel::platform::makeSystemServices();
        static SetupApp* delegate = [[SetupApp alloc] initWithServices:system.services()];
        app.delegate = delegate;
        [app run];
    }
    return 0;
}
