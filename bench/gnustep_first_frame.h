#pragma once

#import <AppKit/AppKit.h>

namespace zarpel::bench {

// The GNUstep probes' first frame, as bench/first_frame.h is the Qt ones': once the content view
// of the window that `watched` answers has been drawn for the first time and control is back in
// the run loop (the frame is then on its way to the screen), prints the monotonic clock
// ("first-frame-ns N") and this process's peak memory, and ends the process. The window may not
// exist yet: `watched` is asked at every drawing of a plain view until it answers one whose
// content view that is. Call it before anything is drawn.
void reportFirstFrame(NSWindow* (*watched)());

} // namespace zarpel::bench
