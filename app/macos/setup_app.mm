#include "app/macos/setup_app.h"

#include "app/window_layout.h"
#include "app/window_texts.h"
#include "flow/failure_text.h"
#include "flow/setup_flow.h"
#include "platform/file_error.h"
#include "platform/macos/cocoa_text.h"
#include "settings.h"

namespace {

using namespace windowLayout;

using platform::cocoa::autoreleased;
using platform::cocoa::text;

NSTextField* wrappingLabel(const char* content, NSFont* font)
{
    NSTextField* label = [NSTextField wrappingLabelWithString:text(content)];
    label.font = font;
    label.preferredMaxLayoutWidth = wrappingWidth;
    return label;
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

NSMenu* mainMenu()
{
    NSMenu* menu = autoreleased([[NSMenu alloc] init]);
    NSMenuItem* item = autoreleased([[NSMenuItem alloc] init]);
    [menu addItem:item];
    NSMenu* submenu = autoreleased([[NSMenu alloc] init]);
    // No target: terminate: reaches the application object. No modifier mask: Command applies.
    [submenu addItemWithTitle:text(windowTexts::quit)
                       action:@selector(terminate:)
                keyEquivalent:@"q"];
    item.submenu = submenu;
    return menu;
}

} // namespace

@implementation SetupApp

- (instancetype)initWithServices:(const platform::Services&)services
{
    self = [super init];
    if (self != nil) {
        _window = nil;
        _status = nil;
        _installButton = nil;
        _openButton = nil;
        _services = new platform::Services(services);
        _flow = new SetupFlow(services);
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
    (void)notification;
    NSApplication* app = [NSApplication sharedApplication];
    [app setActivationPolicy:NSApplicationActivationPolicyRegular];
    _window =
        [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, contentWidth, contentHeight)
                                    styleMask:NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                                              NSWindowStyleMaskMiniaturizable
                                      backing:NSBackingStoreBuffered
                                        defer:NO];
    _window.title = text(windowTexts::title);
    _window.releasedWhenClosed = NO;

    NSStackView* stack = column(_window.contentView);
    if (NSImageView* picture = [self picture]) {
        [stack addArrangedSubview:picture];
    }
    [stack addArrangedSubview:wrappingLabel(windowTexts::heading,
                                            [NSFont boldSystemFontOfSize:headingFontSize])];
    [stack addArrangedSubview:wrappingLabel(windowTexts::introduction,
                                            [NSFont systemFontOfSize:introductionFontSize])];

    _installButton = [NSButton buttonWithTitle:text(windowTexts::installButton)
                                        target:self
                                        action:@selector(install)];
    _installButton.bezelStyle = NSBezelStyleRounded;
    [_installButton setControlSize:NSControlSizeLarge];
    _installButton.keyEquivalent = @"\r";
    [stack addArrangedSubview:_installButton];

    _status = wrappingLabel(windowTexts::initialStatus, [NSFont systemFontOfSize:statusFontSize]);
    [stack addArrangedSubview:_status];

    _openButton = [NSButton buttonWithTitle:text(windowTexts::openButton)
                                     target:self
                                     action:@selector(openPowerPoint)];
    _openButton.bezelStyle = NSBezelStyleRounded;
    _openButton.hidden = YES;
    [stack addArrangedSubview:_openButton];

    NSButton* help = [NSButton buttonWithTitle:text(windowTexts::helpButton)
                                        target:self
                                        action:@selector(openHelp)];
    help.bezelStyle = NSBezelStyleInline;
    [stack addArrangedSubview:help];

    [app setMainMenu:mainMenu()];
    [_window center];
    [_window makeKeyAndOrderFront:nil];
    [app activateIgnoringOtherApps:YES];
}

// The picture, read through the file manager like every other file; none when it is missing or
// does not decode.
- (NSImageView*)picture
{
    const auto file =
        _services->mainBundle.urlForResource("exchange", "png", _services->fileManager);
    if (!file) {
        return nil;
    }
    platform::Bytes png;
    try {
        png = _services->fileManager.contentsOfFile(*file);
    } catch (const platform::FileError&) {
        return nil;
    }
    NSImage* image = autoreleased([[NSImage alloc] initWithData:[NSData dataWithBytes:png.data()
                                                                               length:png.size()]]);
    if (image == nil || ![image isValid]) {
        return nil;
    }
    NSImageView* view = [NSImageView imageViewWithImage:image];
    view.imageScaling = NSImageScaleProportionallyUpOrDown;
    [view setAccessibilityLabel:text(windowTexts::pictureLabel)];
    [view.heightAnchor constraintEqualToConstant:pictureSize].active = YES;
    [view.widthAnchor constraintEqualToConstant:pictureSize].active = YES;
    return view;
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
        const SetupOutcome outcome = _flow->install();
        if (outcome.status) {
            _status.stringValue = text(*outcome.status);
        }
        if (outcome.installed) {
            _installButton.hidden = YES;
            _openButton.hidden = NO;
        }
    } catch (...) {
        try {
            _status.stringValue = text(failureStatus(std::current_exception()));
        } catch (...) {
        }
    }
}

- (void)openPowerPoint
{
    platform::Workspace& workspace = _services->workspace;
    if (const auto application = workspace.urlForApplication(powerPointBundleIdentifier)) {
        workspace.openApplication(*application);
    }
}

- (void)openHelp
{
    _services->workspace.openURL(settings::helpPageURL);
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender
{
    (void)sender;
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
