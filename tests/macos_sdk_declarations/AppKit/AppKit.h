// Declarations of exactly the AppKit APIs that the Mac program uses, written from Apple's
// documentation with their availability and nullability, for the ARC check on Linux
// (scripts/check-macos). Not Apple's headers, and never used to build the program.
#pragma once

#import <Foundation/Foundation.h>

#pragma clang assume_nonnull begin

@class NSApplication, NSWindow, NSView, NSMenu, NSImage, NSRunningApplication;

@interface NSResponder : NSObject
@end

ZARPEL_ENUM(NSInteger, NSApplicationActivationPolicy){
    NSApplicationActivationPolicyRegular = 0,
};

@protocol NSApplicationDelegate <NSObject>
@optional
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app ZARPEL_MACOS(12.0);
@end

extern NSNotificationName const NSApplicationDidFinishLaunchingNotification;

@interface NSApplication : NSResponder
@property(class, readonly, strong) NSApplication* sharedApplication;
@property(nullable, weak) id<NSApplicationDelegate> delegate;
@property(nullable, strong) NSMenu* mainMenu;
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy ZARPEL_MACOS(10.6);
- (void)activateIgnoringOtherApps:(BOOL)flag;
- (void)run;
- (void)terminate:(nullable id)sender;
@end

ZARPEL_ENUM(NSUInteger, NSWindowStyleMask){
    NSWindowStyleMaskTitled = 1 << 0,
    NSWindowStyleMaskClosable = 1 << 1,
    NSWindowStyleMaskMiniaturizable = 1 << 2,
};
ZARPEL_ENUM(NSUInteger, NSBackingStoreType){NSBackingStoreBuffered = 2};

@interface NSWindow : NSResponder
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
@property(nullable, strong) __kindof NSView* contentView;
@property(readonly, getter=isVisible) BOOL visible;
- (BOOL)makeFirstResponder:(nullable NSResponder*)responder;
- (void)recalculateKeyViewLoop;
- (void)center;
- (void)makeKeyAndOrderFront:(nullable id)sender;
- (void)displayIfNeeded;
@end

@class NSLayoutConstraint, NSLayoutXAxisAnchor, NSLayoutYAxisAnchor, NSLayoutDimension;

@interface NSLayoutAnchor<AnchorType> : NSObject
- (NSLayoutConstraint*)constraintEqualToAnchor:(NSLayoutAnchor<AnchorType>*)anchor
                                      constant:(CGFloat)c ZARPEL_MACOS(10.11);
@end
@interface NSLayoutXAxisAnchor : NSLayoutAnchor <NSLayoutXAxisAnchor*>
@end
@interface NSLayoutYAxisAnchor : NSLayoutAnchor <NSLayoutYAxisAnchor*>
@end
@interface NSLayoutDimension : NSLayoutAnchor <NSLayoutDimension*>
- (NSLayoutConstraint*)constraintEqualToConstant:(CGFloat)c ZARPEL_MACOS(10.11);
@end

ZARPEL_ENUM(NSInteger, NSLayoutAttribute){NSLayoutAttributeLeading = 5};

@interface NSLayoutConstraint : NSObject
+ (void)activateConstraints:(NSArray<NSLayoutConstraint*>*)constraints ZARPEL_MACOS(10.10);
@property(getter=isActive) BOOL active ZARPEL_MACOS(10.10);
@end

@interface NSView : NSResponder
- (void)addSubview:(NSView*)view;
@property BOOL translatesAutoresizingMaskIntoConstraints ZARPEL_MACOS(10.7);
@property(readonly, strong) NSLayoutXAxisAnchor* leadingAnchor ZARPEL_MACOS(10.11);
@property(readonly, strong) NSLayoutXAxisAnchor* trailingAnchor ZARPEL_MACOS(10.11);
@property(readonly, strong) NSLayoutYAxisAnchor* topAnchor ZARPEL_MACOS(10.11);
@property(readonly, strong) NSLayoutDimension* widthAnchor ZARPEL_MACOS(10.11);
@property(readonly, strong) NSLayoutDimension* heightAnchor ZARPEL_MACOS(10.11);
@property(getter=isHidden) BOOL hidden;
- (void)setAccessibilityLabel:(nullable NSString*)accessibilityLabel ZARPEL_MACOS(10.10);
@end

ZARPEL_ENUM(NSInteger, NSUserInterfaceLayoutOrientation){
    NSUserInterfaceLayoutOrientationVertical = 1,
};

@interface NSStackView : NSView
- (instancetype)init;
@property NSUserInterfaceLayoutOrientation orientation ZARPEL_MACOS(10.9);
@property NSLayoutAttribute alignment ZARPEL_MACOS(10.9);
@property CGFloat spacing ZARPEL_MACOS(10.9);
- (void)addArrangedSubview:(NSView*)view ZARPEL_MACOS(10.11);
@end

ZARPEL_ENUM(NSUInteger, NSControlSize){
    NSControlSizeRegular = 0,
    NSControlSizeLarge ZARPEL_MACOS(11.0) = 3,
};

@interface NSFont : NSObject <NSCopying>
+ (NSFont*)systemFontOfSize:(CGFloat)fontSize;
+ (NSFont*)boldSystemFontOfSize:(CGFloat)fontSize;
@end

@interface NSControl : NSView
@property(copy) NSString* stringValue;
@property(nullable, strong) NSFont* font;
@property NSControlSize controlSize ZARPEL_MACOS(10.10);
@end

@interface NSTextField : NSControl
+ (instancetype)wrappingLabelWithString:(NSString*)stringValue ZARPEL_MACOS(10.12);
@property CGFloat preferredMaxLayoutWidth ZARPEL_MACOS(10.8);
@end

// The push bezel's newer name (of the macOS 14 SDK) is the old value, so any macOS may use it.
ZARPEL_ENUM(NSUInteger, NSBezelStyle){
    NSBezelStyleRounded ZARPEL_MACOS(10.0) = 1,
    NSBezelStyleInline ZARPEL_MACOS(10.7) = 15,
    NSBezelStylePush ZARPEL_MACOS(10.0) = 1,
};

@interface NSButton : NSControl
+ (instancetype)buttonWithTitle:(NSString*)title
                         target:(nullable id)target
                         action:(nullable SEL)action ZARPEL_MACOS(10.12);
@property NSBezelStyle bezelStyle;
@property(copy) NSString* keyEquivalent;
@end

@interface NSImage : NSObject <NSCopying>
- (nullable instancetype)initWithData:(NSData*)data;
@property(readonly, getter=isValid) BOOL valid;
@end

ZARPEL_ENUM(NSUInteger, NSImageScaling){NSImageScaleProportionallyUpOrDown = 3};

@interface NSImageView : NSControl
+ (instancetype)imageViewWithImage:(NSImage*)image ZARPEL_MACOS(10.12);
@property NSImageScaling imageScaling;
@end

@interface NSMenuItem : NSObject <NSCopying>
- (instancetype)init;
@property(nullable, strong) NSMenu* submenu;
@end

@interface NSMenu : NSObject <NSCopying>
- (instancetype)init;
- (void)addItem:(NSMenuItem*)newItem;
- (NSMenuItem*)addItemWithTitle:(NSString*)string
                         action:(nullable SEL)selector
                  keyEquivalent:(NSString*)charCode;
@end

typedef NSInteger NSModalResponse;
enum : NSModalResponse { NSModalResponseOK = 1 };

@protocol NSOpenSavePanelDelegate <NSObject>
@optional
- (BOOL)panel:(id)sender validateURL:(NSURL*)url error:(NSError**)outError ZARPEL_MACOS(10.6);
@end

@interface NSSavePanel : NSWindow
@property(nullable, weak) id<NSOpenSavePanelDelegate> delegate;
@property(null_resettable, copy) NSString* message;
@property(null_resettable, copy) NSString* prompt;
@property BOOL canCreateDirectories;
@property BOOL showsHiddenFiles;
@property(nullable, copy) NSURL* directoryURL ZARPEL_MACOS(10.6);
@property(nullable, readonly, copy) NSURL* URL;
- (NSModalResponse)runModal;
- (void)cancel:(nullable id)sender;
@end

@interface NSOpenPanel : NSSavePanel
+ (NSOpenPanel*)openPanel;
@property BOOL canChooseFiles;
@property BOOL canChooseDirectories;
@property BOOL allowsMultipleSelection;
@end

@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier ZARPEL_MACOS(10.6);
@property(readonly) pid_t processIdentifier;
@end

@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration ZARPEL_MACOS(10.15);
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (nullable NSURL*)URLForApplicationWithBundleIdentifier:(NSString*)bundleIdentifier
    ZARPEL_MACOS(10.6);
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable app,
                                                NSError* _Nullable error))completionHandler
    ZARPEL_MACOS(10.15);
- (BOOL)openURL:(NSURL*)url;
@end

typedef NSString* NSAccessibilityNotificationName;
typedef NSString* NSAccessibilityNotificationUserInfoKey;
extern NSAccessibilityNotificationName const
    NSAccessibilityAnnouncementRequestedNotification ZARPEL_MACOS(10.7);
extern NSAccessibilityNotificationUserInfoKey const
    NSAccessibilityAnnouncementKey ZARPEL_MACOS(10.7);
extern NSAccessibilityNotificationUserInfoKey const NSAccessibilityPriorityKey ZARPEL_MACOS(10.9);
ZARPEL_ENUM(NSInteger, NSAccessibilityPriorityLevel){
    NSAccessibilityPriorityHigh ZARPEL_MACOS(10.9) = 90,
};
extern "C" void NSAccessibilityPostNotificationWithUserInfo(
    id element, NSAccessibilityNotificationName notification,
    NSDictionary<NSAccessibilityNotificationUserInfoKey, id>* _Nullable userInfo)
    ZARPEL_MACOS(10.7);

#pragma clang assume_nonnull end
