#pragma once

#include "platform/macos/strong.h"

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

namespace zarpel::test_support {

// A ModalWatch from construction until this goes, however the test ends: one left running would
// look into the next test's windows.
class ScopedModalWatch {
public:
    explicit ScopedModalWatch(std::function<void(NSWindow*)> look)
        : watch_(platform::cocoa::Strong<ModalWatch>::adopt(
              [[ModalWatch alloc] initWithLook:std::move(look)]))
    {
        [watch_.get() start];
    }
    ScopedModalWatch(const ScopedModalWatch&) = delete;
    ScopedModalWatch& operator=(const ScopedModalWatch&) = delete;
    ~ScopedModalWatch() { [watch_.get() stop]; }

private:
    platform::cocoa::Strong<ModalWatch> watch_;
};

} // namespace zarpel::test_support
