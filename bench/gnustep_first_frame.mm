#include "bench/gnustep_first_frame.h"

#include "bench/own_peak_memory.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <objc/runtime.h>

namespace {

NSWindow* (*watchedWindow)() = nullptr;
// NSView's own drawRect:, which the watching one calls first.
void (*plainDrawRect)(id, SEL, NSRect) = nullptr;
bool drawn = false;

} // namespace

// Performed on the run loop's next turn after the first drawing.
@interface ZarpelFirstFrameReport : NSObject
- (void)report;
@end

@implementation ZarpelFirstFrameReport

- (void)report
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf(
        "first-frame-ns %lld\n",
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    zarpel::bench::printOwnPeakMemory();
    // As the program's own launch check does: nothing is saved, and GNUstep's terminate: would
    // first wait for its notification daemons.
    std::exit(0);
}

@end

namespace {

// The window is shown, and its content view drawn the first time, while launching finishes
// (inside makeKeyAndOrderFront:), before anything outside could look at the window: so the
// drawing itself is watched, in every view that draws as NSView does.
void watchingDrawRect(id view, SEL selector, NSRect dirty)
{
    plainDrawRect(view, selector, dirty);
    if (drawn) {
        return;
    }
    NSWindow* window = watchedWindow();
    if (window != nil && [window contentView] == view) {
        drawn = true;
        static ZarpelFirstFrameReport* report = [[ZarpelFirstFrameReport alloc] init];
        [report performSelector:@selector(report) withObject:nil afterDelay:0];
    }
}

} // namespace

namespace zarpel::bench {

void reportFirstFrame(NSWindow* (*watched)())
{
    watchedWindow = watched;
    Method drawRect = class_getInstanceMethod([NSView class], @selector(drawRect:));
    plainDrawRect = reinterpret_cast<void (*)(id, SEL, NSRect)>(
        method_setImplementation(drawRect, reinterpret_cast<IMP>(watchingDrawRect)));
}

} // namespace zarpel::bench
