// Test-only stand-ins for the AppKit and Foundation APIs that the Mac program uses and Debian's
// GNUstep lacks, written from Apple's documentation. Included before every Objective-C++ file of
// the GNUstep build (cmake/gnustep.cmake) and never part of the Mac build. They make the code
// run here; they decide nothing that a test claims (no geometry, no access grant).
#pragma once

#import <AppKit/AppKit.h>

// Newer names of GNUstep's values, and a control size GNUstep does not have.
static const NSBezelStyle NSBezelStyleRounded = NSRoundedBezelStyle;
static const NSBezelStyle NSBezelStylePush = NSRoundedBezelStyle;
static const NSBezelStyle NSBezelStyleInline = (NSBezelStyle)15;
static const NSControlSize NSControlSizeLarge = 3;
static const NSEventType NSEventTypeKeyDown = NSKeyDown;
static const NSUInteger NSEventModifierFlagCommand = NSCommandKeyMask;

// A column or row of views. Lays its arranged views out by frames, one after another with its
// spacing, hidden ones taking no room; its own place comes from the constraints activated on it.
@interface NSStackView : NSView {
    NSMutableArray* _arrangedViews;
    NSUserInterfaceLayoutOrientation _orientation;
    NSLayoutAttribute _alignment;
    CGFloat _spacing;
}
@property NSUserInterfaceLayoutOrientation orientation;
@property NSLayoutAttribute alignment;
@property CGFloat spacing;
@property(readonly) BOOL detachesHiddenViews;
- (NSArray*)arrangedSubviews;
- (void)addArrangedSubview:(NSView*)view;
@end

// The accessibility notifications posted so far (NSAccessibilityPostNotificationWithUserInfo,
// which GNUstep implements as doing nothing), in order: dictionaries of "element",
// "notification" and "userInfo".
NSArray* zarpelPostedAccessibilityNotifications();
void zarpelForgetAccessibilityNotifications();

@interface NSLayoutConstraint (ZarpelStandIn)
// The constraints activated so far, in order of activation (GNUstep keeps none).
+ (NSArray*)zarpelActiveConstraints;
@end

@interface NSView (ZarpelStandIn)
@property BOOL translatesAutoresizingMaskIntoConstraints;
@property(readonly) NSLayoutXAxisAnchor* leadingAnchor;
@property(readonly) NSLayoutXAxisAnchor* trailingAnchor;
@property(readonly) NSLayoutYAxisAnchor* topAnchor;
@property(readonly) NSLayoutDimension* widthAnchor;
@property(readonly) NSLayoutDimension* heightAnchor;
- (void)setAccessibilityLabel:(NSString*)label;
- (NSString*)accessibilityLabel;
@end

@interface NSTextField (ZarpelStandIn)
+ (instancetype)wrappingLabelWithString:(NSString*)stringValue;
@property CGFloat preferredMaxLayoutWidth;
@end

// The control's size, kept by its cell.
@interface NSControl (ZarpelStandIn)
- (void)setControlSize:(NSControlSize)controlSize;
- (NSControlSize)controlSize;
@end

@interface NSButton (ZarpelStandIn)
+ (instancetype)buttonWithTitle:(NSString*)title target:(id)target action:(SEL)action;
@end

@interface NSImageView (ZarpelStandIn)
+ (instancetype)imageViewWithImage:(NSImage*)image;
@end

@interface NSApplication (ZarpelStandIn)
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy;
- (NSApplicationActivationPolicy)activationPolicy;
@end

// GNUstep's panel asks its delegate only the older question, panel:isValidFilename:. This
// answers it from panel:validateURL:error: where the delegate has that, and shows a refusal's
// description while the panel stays open, as Apple's panel does.
@interface NSObject (ZarpelStandInPanelDelegate)
- (BOOL)panel:(id)sender isValidFilename:(NSString*)filename;
@end

// Nothing is security-scoped here: access is never begun.
@interface NSURL (ZarpelStandIn)
- (BOOL)startAccessingSecurityScopedResource;
- (void)stopAccessingSecurityScopedResource;
@end

// Declared only, so that the Mac workspace compiles; the GNUstep program uses the Linux one.
@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@end

@interface NSWorkspace (ZarpelStandIn)
- (NSURL*)URLForApplicationWithBundleIdentifier:(NSString*)bundleIdentifier;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler;
@end
