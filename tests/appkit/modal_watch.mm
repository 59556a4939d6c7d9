#include "tests/appkit/modal_watch.h"

@implementation ModalWatch

- (instancetype)initWithLook:(std::function<void(NSWindow*)>)look
{
    self = [super init];
    if (self != nil) {
        _look = new std::function<void(NSWindow*)>(std::move(look));
    }
    return self;
}

- (void)dealloc
{
    delete _look;
#if !__has_feature(objc_arc)
    [super dealloc];
#endif
}

- (void)start
{
    [self performSelector:@selector(tick)
               withObject:nil
               afterDelay:0.05
                  inModes:[NSArray
                              arrayWithObjects:NSModalPanelRunLoopMode, NSDefaultRunLoopMode, nil]];
}

- (void)stop
{
    [NSObject cancelPreviousPerformRequestsWithTarget:self];
}

- (void)tick
{
    NSWindow* modal = [[NSApplication sharedApplication] modalWindow];
    if (modal != nil) {
        // A look that closed the window itself (confirming a panel) decides how the session
        // ends; if the window is still there at the next turn, it is ended then.
        BOOL closedByLook = NO;
        if (!_looked) {
            _looked = YES;
            (*_look)(modal);
            closedByLook = ![modal isVisible];
        }
        if (!closedByLook) {
            [self end:modal];
        }
    }
    [self start];
}

- (void)end:(NSWindow*)modal
{
    if ([modal isKindOfClass:[NSSavePanel class]]) {
        [(NSSavePanel*)modal cancel:nil];
    } else {
        [[NSApplication sharedApplication] abortModal];
    }
}

@end
