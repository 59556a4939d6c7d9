#pragma once

#import <AppKit/AppKit.h>
#include <functional>

// Looks once at the modal window of the next modal session, then ends that session, again and
// again until stopped: on GNUstep a panel asked to close while it is still being shown stays
// open, and the next request closes it.
@interface ModalWatch : NSObject {
    std::function<void(NSWindow*)>* _look;
    BOOL _looked;
}
- (instancetype)initWithLook:(std::function<void(NSWindow*)>)look;
// Starts watching; call before the modal session begins.
- (void)start;
// Stops watching; call once the session has ended.
- (void)stop;
@end
