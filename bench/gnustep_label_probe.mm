// The yardstick for the Mac program's start-up on GNUstep: a window of the program's size and
// style that shows one label of text, the cost that any window with text pays. Built when
// launching has finished, as the program's is; ends at its first frame.
#include "app/shared/window_measures.h"
#include "bench/gnustep_first_frame.h"

namespace {

NSWindow* window = nil;

} // namespace

@interface LabelWindowLaunch : NSObject <NSApplicationDelegate>
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
@end

@implementation LabelWindowLaunch

- (void)applicationDidFinishLaunching:(NSNotification*)notification
{
    namespace measures = zarpel::window_measures;
    (void)notification;
    window = [[NSWindow alloc]
        initWithContentRect:NSMakeRect(0, 0, measures::contentWidth, measures::contentHeight)
                  styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                            NSWindowStyleMaskMiniaturizable
                    backing:NSBackingStoreBuffered
                      defer:NO];
    NSTextField* label = [[[NSTextField alloc] initWithFrame:NSZeroRect] autorelease];
    label.stringValue = @"Your questions. Inside PowerPoint.";
    label.editable = NO;
    label.selectable = NO;
    label.bezeled = NO;
    label.drawsBackground = NO;
    [label sizeToFit];
    [label setFrameOrigin:NSMakePoint(measures::sideMargin, measures::contentHeight -
                                                                measures::topMargin -
                                                                NSHeight(label.frame))];
    [window.contentView addSubview:label];
    [window center];
    [window makeKeyAndOrderFront:nil];
}

@end

int main()
{
    @autoreleasepool {
        zarpel::bench::reportFirstFrame([] { return window; });
        NSApplication* app = [NSApplication sharedApplication];
        static LabelWindowLaunch* delegate = [[LabelWindowLaunch alloc] init];
        app.delegate = delegate;
        [app run];
    }
    return 0;
}
