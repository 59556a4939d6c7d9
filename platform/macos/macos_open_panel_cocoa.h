#pragma once

#include "platform/macos/macos_open_panel.h"
#include "platform/macos/strong.h"

#import <AppKit/AppKit.h>

// Forwards the panel's validation to the plain C++ delegate, which outlives the panel.
@interface ZarpelPanelDelegate : NSObject <NSOpenSavePanelDelegate> {
    platform::OpenPanelDelegate* _delegate;
}
- (instancetype)initWithDelegate:(platform::OpenPanelDelegate*)delegate;
@end

namespace platform {

struct MacOpenPanel::Cocoa {
    cocoa::Strong<NSOpenPanel> panel;
    // The panel does not keep its delegate alive; this does, for as long as the panel lives.
    cocoa::Strong<ZarpelPanelDelegate> delegate;
};

// The grant a panel's answer carries: the very URL the panel gave, which holds the user's
// permission (a URL rebuilt from its path would not).
struct PanelGrant final : Location::Grant {
    explicit PanelGrant(NSURL* answered)
        : url(answered)
    {
    }
    cocoa::Strong<NSURL> url;
};

} // namespace platform
