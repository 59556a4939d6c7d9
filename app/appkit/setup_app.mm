#include "app/appkit/setup_app.h"

#include "app/shared/side_actions.h"
#include "app/shared/window_measures.h"
#include "app/shared/window_texts.h"
#include "flow/failure_text.h"
#include "flow/setup_flow.h"
#include "platform/macos/cocoa_text.h"

namespace zarpel {
namespace {

using namespace window_measures;

using platform::cocoa::autoreleased;
using platform::cocoa::text;

NSTextField* wrappingLabel(const char* content, NSFont* font)
{
    NSTextField* label = [NSTextField wrappingLabelWithString:text(content)];
    label.font = font;
    label.preferredMaxLayoutWidth = wrappingWidth;
    return label;
}

NSButton* button(const char* title, id target, SEL action, NSBezelStyle bezel)
{
    NSButton* made = [NSButton buttonWithTitle:text(title) target:target action:action];
    made.bezelStyle = bezel;
    return made;
}

NSStackView* column(NSView* content)
{
    NSStackView* stack = autoreleased([[NSStackView alloc] init]);
    stack.orientation = NSUserInterfaceLayoutOrientationVertical;
    stack.alignment = NSLayoutAttributeLeading;
    stack.spacing = spacing;
    stack.translatesAutoresizingMaskIntoConstraints = NO;
    [content addSubview:stack];
    NSLayoutConstraint* leading = [stack.leadingAnchor constraintEqualToAnchor:content.leadingAnchor
                                                                      constant:sideMargin];
    NSLayoutConstraint* trailing =
        [stack.trailingAnchor constraintEqualToAnchor:content.trailingAnchor constant:-sideMargin];
    NSLayoutConstraint* top = [stack.topAnchor constraintEqualToAnchor:content.topAnchor
                                                              constant:topMargin];
    [NSLayoutConstraint activateConstraints:[NSArray arrayWithObjects:leading, trailing, top, nil]];
    return stack;
}

// The picture from the resources; none when it is missing, cannot be read or does not decode.
NSImageView* picture(platform::Services& services)
{
    const auto png = pictureBytes(services.mainBundle, services.fileManager);
    if (!png) {
        return nil;
    }
    NSImage* image =
        autoreleased([[NSImage alloc] initWithData:[NSData dataWithBytes:png->data()
                                                                  length:png->size()]]);
    if (image == nil || ![image isValid]) {
        return nil;
    }
    NSImageView* view = [NSImageView imageViewWithImage:image];
    view.imageScaling = NSImageScaleProportionallyUpOrDown;
    [view setAccessibilityLabel:text(window_texts::pictureLabel)];
    [view.heightAnchor constraintEqualToConstant:pictureSize].active = YES;
    [view.widthAnchor constraintEqualToConstant:pictureSize].active = YES;
    return view;
}

// VoiceOver speaks a changed label only when it is on it: each new status is announced, at
// high priority, since it is the outcome of what the user just asked for.
void announce(NSWindow* window, NSString* status)
{
    NSDictionary* announcement = [NSDictionary
        dictionaryWithObjectsAndKeys:status, NSAccessibilityAnnouncementKey,
                                     [NSNumber numberWithInteger:NSAccessibilityPriorityHigh],
                                     NSAccessibilityPriorityKey, nil];
    NSAccessibilityPostNotificationWithUserInfo(
        window, NSAccessibilityAnnouncementRequestedNotification, announcement);
}

NSMenu* mainMenu()
{
    NSMenu* menu = autoreleased([[NSMenu alloc] init]);
    NSMenuItem* item = autoreleased([[NSMenuItem alloc] init]);
    [menu addItem:item];
    NSMenu* submenu = autoreleased([[NSMenu alloc] init]);
    // No target: terminate: reaches the application object. No modifier mask: Command applies.
    [submenu addItemWithTitle:text(window_texts::quit)
                       action:@selector(terminate:)
                keyEquivalent:@"q"];
    item.submenu = submenu;
    return menu;
}

} // namespace
} // namespace zarpel

@implementation SetupApp

- (instancetype)initWithServices:(const zarpel::platform::Services&)services
{
    self = [super init];
    if (self != nil) {
        _window = nil;
        _status = nil;
        _installButton = nil;
        _openButton = nil;
        _services = new zarpel::platform::Services(services);
        _flow = new zarpel::SetupFlow(services);
    }
    return self;
}

- (void)dealloc
{
    delete _flow;
    delete _services;
#if !__has_feature(objc_arc)
    [_window release];
    [super dealloc];
#endif
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification
{
    namespace texts = zarpel::window_texts;
    namespace measures = zarpel::window_measures;
    (void)notification;
    NSApplication* app = [NSApplication sharedApplication];
    [app setActivationPolicy:NSApplicationActivationPolicyRegular];
    _window = [[NSWindow alloc]
        initWithContentRect:NSMakeRect(0, 0, measures::contentWidth, measures::contentHeight)
                  styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                            NSWindowStyleMaskMiniaturizable
                    backing:NSBackingStoreBuffered
                      defer:NO];
    _window.title = zarpel::platform::cocoa::text(texts::title);
    _window.releasedWhenClosed = NO;

    NSStackView* stack = zarpel::column(_window.contentView);
    if (NSImageView* picture = zarpel::picture(*_services)) {
        [stack addArrangedSubview:picture];
    }
    [stack addArrangedSubview:zarpel::wrappingLabel(
                                  texts::heading,
                                  [NSFont boldSystemFontOfSize:measures::headingFontSize])];
    [stack addArrangedSubview:zarpel::wrappingLabel(
                                  texts::introduction,
                                  [NSFont systemFontOfSize:measures::introductionFontSize])];

    _installButton =
        zarpel::button(texts::installButton, self, @selector(install), NSBezelStylePush);
    [_installButton setControlSize:NSControlSizeLarge];
    _installButton.keyEquivalent = @"\r";
    [stack addArrangedSubview:_installButton];

    _status = zarpel::wrappingLabel(texts::initialStatus,
                                    [NSFont systemFontOfSize:measures::statusFontSize]);
    [stack addArrangedSubview:_status];

    _openButton =
        zarpel::button(texts::openButton, self, @selector(openPowerPoint), NSBezelStylePush);
    _openButton.hidden = YES;
    [stack addArrangedSubview:_openButton];

    [stack addArrangedSubview:zarpel::button(texts::helpButton, self, @selector(openHelp),
                                             NSBezelStyleInline)];

    [_window center];
    [_window makeKeyAndOrderFront:nil];
    [app activateIgnoringOtherApps:YES];
    // The menu bar is no part of the window's first frame: it is set on the run loop's next turn,
    // once the frame is on its way (on GNUstep building it costs more than the whole window). The
    // turn fires its due timers before it polls for input, so a key pressed once the window is
    // up, Command-Q among them, finds the menu in place.
    [self performSelector:@selector(installMainMenu) withObject:nil afterDelay:0];
}

- (void)installMainMenu
{
    [[NSApplication sharedApplication] setMainMenu:zarpel::mainMenu()];
}

- (void)install
{
    // Once setup is done the button is hidden, and a hidden button runs nothing, whatever
    // reaches its action (GNUstep still sends a hidden button's key equivalent).
    if ([_installButton isHidden]) {
        return;
    }
    // The run itself never throws; showing its outcome may (out of memory). No exception leaves
    // an action: say what happened, if even that can be shown.
    try {
        const zarpel::SetupOutcome outcome = _flow->install();
        if (outcome.installed) {
            _installButton.hidden = YES;
            _openButton.hidden = NO;
            // The focus leaves the hidden button for the next step, so that Space opens
            // PowerPoint; Tab goes on from there through the controls now shown.
            [_window recalculateKeyViewLoop];
            [_window makeFirstResponder:_openButton];
        }
        if (outcome.status) {
            [self showStatus:zarpel::platform::cocoa::text(*outcome.status)];
        }
    } catch (...) {
        try {
            [self showStatus:zarpel::platform::cocoa::text(
                                 zarpel::failureStatus(std::current_exception()))];
        } catch (...) {
        }
    }
}

- (void)showStatus:(NSString*)status
{
    _status.stringValue = status;
    zarpel::announce(_window, status);
}

- (void)openPowerPoint
{
    zarpel::openPowerPoint(_services->workspace);
}

- (void)openHelp
{
    zarpel::openHelp(_services->workspace);
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender
{
    (void)sender;
    return YES;
}

- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app
{
    (void)app;
    return YES;
}

- (NSWindow*)window
{
    return _window;
}

- (NSTextField*)status
{
    return _status;
}

- (NSButton*)installButton
{
    return _installButton;
}

- (NSButton*)openButton
{
    return _openButton;
}

@end
