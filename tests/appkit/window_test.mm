#include "app/appkit/setup_app.h"
#include "app/shared/window_texts.h"
#include "platform/macos/macos_folder_panel.h"
#include "platform/macos/strong.h"
#include "settings.h"
#include "tests/appkit/modal_watch.h"
#include "tests/support/fakes.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zarpel {
namespace {

using platform::cocoa::Strong;
using namespace test_support;

std::string str(NSString* text)
{
    return text != nil ? std::string([text UTF8String]) : std::string();
}

constexpr const char* documents = "Library/Containers/com.microsoft.Powerpoint/Data/Documents";

// A launched SetupApp over stand-in services: the real file manager, a fake workspace, bundle
// and panel (or the real panel). The bundle holds the project's resources unless told otherwise.
struct MacWindow {
    FakeWorkspace workspace;
    FakeBundle bundle;
    FakeFolderPanel panel;
    platform::MacFolderPanel realPanel;
    Strong<SetupApp> app;

    explicit MacWindow(std::optional<platform::Location> resources =
                           platform::Location::directory(ZARPEL_RESOURCES_DIR),
                       bool useRealPanel = false)
    {
        bundle.folder = std::move(resources);
        platform::FolderPanel& asked = useRealPanel ? static_cast<platform::FolderPanel&>(realPanel)
                                                    : static_cast<platform::FolderPanel&>(panel);
        app = Strong<SetupApp>::adopt([[SetupApp alloc]
            initWithServices:platform::Services{workspace, bundle, realFileManager(), asked}]);
        [app.get() applicationDidFinishLaunching:nil];
    }
    // What the launch left for the run loop's next turn goes with the window, as it goes with a
    // process that quits: a later test's turn must not set this launch's menu.
    ~MacWindow()
    {
        [NSObject cancelPreviousPerformRequestsWithTarget:app.get()];
        [window() close];
    }

    NSWindow* window() { return [app.get() window]; }
    NSStackView* column() { return [[[window() contentView] subviews] objectAtIndex:0]; }
    NSArray* elements() { return [column() arrangedSubviews]; }
    NSButton* installButton() { return [app.get() installButton]; }
    NSButton* openButton() { return [app.get() openButton]; }
    std::string status() { return str([[app.get() status] stringValue]); }

    void pressReturn()
    {
        NSEvent* press = [NSEvent keyEventWithType:NSEventTypeKeyDown
                                          location:NSZeroPoint
                                     modifierFlags:0
                                         timestamp:0
                                      windowNumber:[window() windowNumber]
                                           context:nil
                                        characters:@"\r"
                       charactersIgnoringModifiers:@"\r"
                                         isARepeat:NO
                                           keyCode:36];
        [window() performKeyEquivalent:press];
    }
};

// The active constraints whose first item is view, as "attribute:constant" against what.
std::vector<std::string> constraintsOn(NSView* view, NSArray* active)
{
    std::vector<std::string> found;
    for (NSLayoutConstraint* constraint in active) {
        // Only the program's own: AppKit adds constraints of its own (intrinsic sizes, the stack
        // view's arrangement), of private subclasses or between the view and its children.
        const id other = [constraint secondItem];
        if ([constraint firstItem] != view ||
            ![constraint isMemberOfClass:[NSLayoutConstraint class]] ||
            (other != nil && other != [view superview])) {
            continue;
        }
        const std::string to = other == nil ? "none" : "superview";
        found.push_back(std::to_string(static_cast<int>([constraint firstAttribute])) + ":" +
                        std::to_string(static_cast<int>([constraint constant])) + ":" + to + ":" +
                        std::to_string(static_cast<int>([constraint secondAttribute])));
    }
    return found;
}

NSArray* activeConstraints(NSView* root)
{
#ifdef GNUSTEP
    (void)root;
    return [NSLayoutConstraint zarpelActiveConstraints];
#else
    NSMutableArray* all = [NSMutableArray arrayWithArray:[root constraints]];
    for (NSView* child in [root subviews]) {
        [all addObjectsFromArray:[child constraints]];
        for (NSView* grandchild in [child subviews]) {
            [all addObjectsFromArray:[grandchild constraints]];
        }
    }
    return all;
#endif
}

bool isBold(NSFont* font)
{
    return ([[NSFontManager sharedFontManager] traitsOfFont:font] & NSBoldFontMask) != 0;
}

TEST(MacWindow, BuildsTheWindowAndItsColumnAsDesigned)
{
    MacWindow w;
    NSWindow* window = w.window();
    EXPECT_EQ(str([window title]), window_texts::title);
    EXPECT_EQ([window styleMask], NSUInteger { 7 });
    EXPECT_FALSE([window isReleasedWhenClosed]);
    const NSRect content = [window contentRectForFrameRect:[window frame]];
    EXPECT_EQ(content.size.width, 580);
    EXPECT_EQ(content.size.height, 520);
    EXPECT_TRUE([window isVisible]);
    EXPECT_EQ([[NSApplication sharedApplication] activationPolicy],
              NSApplicationActivationPolicyRegular);

    NSStackView* column = w.column();
    EXPECT_EQ([[[window contentView] subviews] count], NSUInteger{1});
    EXPECT_EQ([column orientation], NSUserInterfaceLayoutOrientationVertical);
    EXPECT_EQ([column alignment], NSLayoutAttributeLeading);
    EXPECT_EQ([column spacing], 20);
    EXPECT_FALSE([column translatesAutoresizingMaskIntoConstraints]);
    EXPECT_TRUE([column detachesHiddenViews]);
    const auto leading = std::to_string(static_cast<int>(NSLayoutAttributeLeading));
    const auto trailing = std::to_string(static_cast<int>(NSLayoutAttributeTrailing));
    const auto top = std::to_string(static_cast<int>(NSLayoutAttributeTop));
    EXPECT_EQ(constraintsOn(column, activeConstraints([window contentView])),
              (std::vector<std::string>{leading + ":36:superview:" + leading,
                                        trailing + ":-36:superview:" + trailing,
                                        top + ":32:superview:" + top}));
}

TEST(MacWindow, EveryElementInOrderWithItsTextFontAndSettings)
{
    MacWindow w;
    NSArray* elements = w.elements();
    ASSERT_EQ([elements count], NSUInteger { 7 });

    NSImageView* picture = [elements objectAtIndex:0];
    ASSERT_TRUE([picture isKindOfClass:[NSImageView class]]);
    EXPECT_NE([picture image], nil);
    EXPECT_EQ([picture imageScaling], NSImageScaleProportionallyUpOrDown);
    EXPECT_EQ(str([picture accessibilityLabel]), window_texts::pictureLabel);
    const auto width = std::to_string(static_cast<int>(NSLayoutAttributeWidth));
    const auto height = std::to_string(static_cast<int>(NSLayoutAttributeHeight));
    const auto none = std::to_string(static_cast<int>(NSLayoutAttributeNotAnAttribute));
    EXPECT_EQ(constraintsOn(picture, activeConstraints(picture)),
              (std::vector<std::string>{height + ":60:none:" + none, width + ":60:none:" + none}));

    struct Label {
        const char* text;
        CGFloat size;
        bool bold;
    };
    const std::pair<int, Label> labels[] = {
        {1, {window_texts::heading, 25, true}},
        {2, {window_texts::introduction, 15, false}},
        {4, {window_texts::initialStatus, 14, false}},
    };
    for (const auto& [index, label] : labels) {
        NSTextField* field = [elements objectAtIndex:static_cast<NSUInteger>(index)];
        ASSERT_TRUE([field isKindOfClass:[NSTextField class]]) << index;
        EXPECT_EQ(str([field stringValue]), label.text);
        EXPECT_EQ([[field font] pointSize], label.size) << label.text;
        EXPECT_EQ(isBold([field font]), label.bold) << label.text;
        EXPECT_EQ([field preferredMaxLayoutWidth], 508) << label.text;
        EXPECT_FALSE([field isHidden]);
    }
    EXPECT_EQ([elements objectAtIndex:4], [w.app.get() status]);

    struct Button {
        int index;
        const char* title;
        SEL action;
        NSBezelStyle bezel;
        NSControlSize size;
        const char* key;
        bool hidden;
    };
    const Button buttons[] = {
        {3, window_texts::installButton, @selector(install), NSBezelStylePush, NSControlSizeLarge,
         "\r", false},
        {5, window_texts::openButton, @selector(openPowerPoint), NSBezelStylePush,
         NSControlSizeRegular, "", true},
        {6, window_texts::helpButton, @selector(openHelp), NSBezelStyleInline, NSControlSizeRegular,
         "", false},
    };
    for (const auto& b : buttons) {
        NSButton* button = [elements objectAtIndex:static_cast<NSUInteger>(b.index)];
        ASSERT_TRUE([button isKindOfClass:[NSButton class]]) << b.title;
        EXPECT_EQ(str([button title]), b.title);
        EXPECT_EQ(str(NSStringFromSelector([button action])), str(NSStringFromSelector(b.action)));
        EXPECT_EQ([button target], w.app.get()) << b.title;
        EXPECT_EQ([button bezelStyle], b.bezel) << b.title;
        EXPECT_EQ([button controlSize], b.size) << b.title;
        EXPECT_EQ(str([button keyEquivalent]), b.key) << b.title;
        EXPECT_EQ([button isHidden], b.hidden) << b.title;
    }
    EXPECT_EQ([elements objectAtIndex:3], w.installButton());
    EXPECT_EQ([elements objectAtIndex:5], w.openButton());
    EXPECT_NE(str([[elements objectAtIndex:1] stringValue]), "");
}

TEST(MacWindow, LeavesThePictureOutWhenItIsMissingOrBroken)
{
    TempFolder broken;
    broken.write("exchange.png", "not a picture");
    TempFolder empty;
    for (const auto& resources : {broken.location(), empty.location()}) {
        MacWindow w(platform::Location::directory(resources.path()));
        ASSERT_EQ([w.elements() count], NSUInteger { 6 });
        EXPECT_EQ(str([[w.elements() objectAtIndex:0] stringValue]), window_texts::heading);
    }
}

} // namespace
} // namespace zarpel

// Answers whether the application may quit as a user's Cancel would, and counts the questions:
// a Quit that reaches terminate: asks it, and the process lives on.
@interface ZarpelQuitRecorder : NSObject <NSApplicationDelegate> {
@public
    int asked;
}
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender;
@end

@implementation ZarpelQuitRecorder
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender
{
    (void)sender;
    ++asked;
    return NSTerminateCancel;
}
@end

namespace zarpel {
namespace {

// Turns the main run loop, as the event loop does while it waits for the user's first key, until
// `done` holds or five seconds have passed.
bool turnRunLoopUntil(const std::function<bool()>& done)
{
    NSDate* deadline = [NSDate dateWithTimeIntervalSinceNow:5];
    while (!done() && [deadline timeIntervalSinceNow] > 0) {
        [[NSRunLoop currentRunLoop] runMode:NSDefaultRunLoopMode
                                 beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.05]];
    }
    return done();
}

TEST(MacWindow, HasOneMenuWhoseOnlyEntryQuitsFromTheTurnAfterLaunching)
{
    NSApplication* application = [NSApplication sharedApplication];
    [application setMainMenu:nil];
    MacWindow w;
    // The window's first frame does not wait for the menu bar: it comes on the run loop's next
    // turn, before any key the user presses is read.
    EXPECT_EQ([application mainMenu], nil);
    ASSERT_TRUE(turnRunLoopUntil([&] { return [application mainMenu] != nil; }));

    NSMenu* menu = [application mainMenu];
    ASSERT_EQ([menu numberOfItems], 1);
    NSMenu* submenu = [[menu itemAtIndex:0] submenu];
    ASSERT_EQ([submenu numberOfItems], 1);
    NSMenuItem* quit = [submenu itemAtIndex:0];
    EXPECT_EQ(str([quit title]), window_texts::quit);
    EXPECT_EQ(str(NSStringFromSelector([quit action])), "terminate:");
    EXPECT_EQ([quit target], nil);
    EXPECT_EQ(str([quit keyEquivalent]), "q");
    EXPECT_EQ([quit keyEquivalentModifierMask], NSUInteger { NSEventModifierFlagCommand });
    EXPECT_TRUE([w.app.get() applicationShouldTerminateAfterLastWindowClosed:application]);

    // Command-Q, offered to the menu bar as the application offers a key equivalent, reaches
    // terminate:, which asks the application's delegate.
    Strong<ZarpelQuitRecorder> recorder =
        Strong<ZarpelQuitRecorder>::adopt([[ZarpelQuitRecorder alloc] init]);
    id previous = [application delegate];
    [application setDelegate:recorder.get()];
    NSEvent* commandQ = [NSEvent keyEventWithType:NSEventTypeKeyDown
                                         location:NSZeroPoint
                                    modifierFlags:NSEventModifierFlagCommand
                                        timestamp:0
                                     windowNumber:[w.window() windowNumber]
                                          context:nil
                                       characters:@"q"
                      charactersIgnoringModifiers:@"q"
                                        isARepeat:NO
                                          keyCode:12];
    EXPECT_TRUE([menu performKeyEquivalent:commandQ]);
    // GNUstep sends a menu item's action once the run loop has turned.
    EXPECT_TRUE(turnRunLoopUntil([&] { return recorder.get()->asked > 0; }));
    [application setDelegate:previous];
    EXPECT_EQ(recorder.get()->asked, 1);
}

// Lays the window out as it is before it is drawn (GNUstep's stand-in column lays itself out
// when a view changes).
void layOut(MacWindow& w)
{
#ifndef GNUSTEP
    [[w.window() contentView] layoutSubtreeIfNeeded];
#else
    (void)w;
#endif
}

// Every visible element of the column has the room its content needs, below the one before it
// and inside the window: a label all of its text.
void expectEveryElementWhole(MacWindow& w, const char* name)
{
    layOut(w);
    NSView* content = [w.window() contentView];
    CGFloat previousBottom = -1;
    for (NSView* view in w.elements()) {
        if ([view isHidden]) {
            continue;
        }
        // In the content view's coordinates, top down.
        NSRect frame = [view convertRect:[view bounds] toView:content];
        if (![content isFlipped]) {
            frame.origin.y = NSHeight([content bounds]) - NSMaxY(frame);
        }
        EXPECT_GE(NSMinY(frame), previousBottom) << name << ": " << str([view description]);
        EXPECT_LE(NSMaxY(frame), NSHeight([content bounds])) << name;
        previousBottom = NSMaxY(frame);
        if ([view isKindOfClass:[NSTextField class]]) {
            NSTextField* label = (NSTextField*)view;
#ifdef GNUSTEP
            // The stand-in column's own measure of a label: its text, 2 points inset each side.
            const CGFloat needed = std::ceil(NSHeight([[label attributedStringValue]
                boundingRectWithSize:NSMakeSize(NSWidth(frame) - 4, 1e4)
                             options:NSStringDrawingUsesLineFragmentOrigin]));
#else
            // The cell's, which auto layout asks for the label's height at its width, less a
            // point for rounding to the pixel grid.
            const CGFloat needed =
                [[label cell] cellSizeForBounds:NSMakeRect(0, 0, NSWidth(frame), 1e4)].height - 1;
#endif
            EXPECT_GE(NSHeight(frame), needed) << name << ": " << str([label stringValue]);
        }
    }
}

// What VoiceOver was asked to announce since the last call, as the stand-in recorded it.
std::vector<std::string> announcements(NSWindow* window)
{
    std::vector<std::string> spoken;
#ifdef GNUSTEP
    for (NSDictionary* posted in zarpelPostedAccessibilityNotifications()) {
        NSDictionary* info = [posted objectForKey:@"userInfo"];
        EXPECT_EQ([posted objectForKey:@"element"], window);
        EXPECT_TRUE([[posted objectForKey:@"notification"]
            isEqual:NSAccessibilityAnnouncementRequestedNotification]);
        EXPECT_EQ([[info objectForKey:NSAccessibilityPriorityKey] integerValue],
                  NSAccessibilityPriorityHigh);
        spoken.push_back(str([info objectForKey:NSAccessibilityAnnouncementKey]));
    }
    zarpelForgetAccessibilityNotifications();
#else
    (void)window;
#endif
    return spoken;
}

// The outcome of each kind of run, as the window shows it: its text and the buttons.
TEST(MacWindow, ShowsEachOutcomeAsStatusAndButtons)
{
    TempFolder home;
    const std::string saved = std::getenv("HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    const platform::Location answer = home.makeFolder(documents);
    TempFolder noManifests;
    const std::string help = "\nIf you need help: " + std::string(settings::supportAddress) + ".";

    struct Case {
        const char* name;
        bool installed;
        std::optional<platform::Location> resources;
        std::string statusStart;
        std::string statusEnd;
        bool done;
    };
    const Case cases[] = {
        {"not installed", false, platform::Location::directory(ZARPEL_RESOURCES_DIR),
         "Install and open Microsoft PowerPoint once, then return to Zarpel setup.", "", false},
        {"engine failed", true, platform::Location::directory(noManifests.path().string()), "",
         help, false},
        {"installed", true, platform::Location::directory(ZARPEL_RESOURCES_DIR),
         "Zarpel is ready.\n\nOpen a presentation.", "", true},
    };
    for (const auto& c : cases) {
        MacWindow w(c.resources);
        if (c.installed) {
            w.workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
        }
        w.panel.answer = answer;
        announcements(w.window());
        [w.installButton() performClick:nil];
        EXPECT_TRUE(w.status().starts_with(c.statusStart)) << c.name << ": " << w.status();
        EXPECT_TRUE(w.status().ends_with(c.statusEnd)) << c.name << ": " << w.status();
        EXPECT_EQ([w.installButton() isHidden], c.done) << c.name;
        EXPECT_EQ([w.openButton() isHidden], !c.done) << c.name;
        // The button shown is the one to press next.
        EXPECT_TRUE([(c.done ? w.openButton() : w.installButton()) isEnabled]) << c.name;
        expectEveryElementWhole(w, c.name);
        // After success the hidden button gives up the focus, which goes to the next step where
        // buttons may have it: Space then presses "Open PowerPoint". A Mac lets a button be
        // focused only with full keyboard access on (its acceptsFirstResponder); otherwise the
        // window keeps the focus, as Apple documents for makeFirstResponder:. GNUstep's always do.
        if (c.done) {
            EXPECT_NE([w.window() firstResponder], w.installButton()) << c.name;
            if ([w.openButton() acceptsFirstResponder]) {
                EXPECT_EQ([w.window() firstResponder], w.openButton()) << c.name;
            }
        }
#ifdef GNUSTEP
        EXPECT_EQ(announcements(w.window()), std::vector<std::string>{w.status()}) << c.name;
#endif
        std::filesystem::remove_all(home.path() / documents / "wef");
    }
    ::setenv("HOME", saved.c_str(), 1);
}

// macOS has no way for a test to hear VoiceOver's announcements; GNUstep's stand-in records them.
TEST(MacWindow, AnnouncementsAreRecordedOnlyOnGNUstep)
{
#ifndef GNUSTEP
    GTEST_SKIP() << "AppKit lets no test see an accessibility announcement; the GNUstep run "
                    "checks each outcome's";
#else
    MacWindow w;
    announcements(w.window());
    [w.app.get() showStatus:@"a status"];
    EXPECT_EQ(announcements(w.window()), std::vector<std::string>{"a status"});
    EXPECT_EQ(w.status(), "a status");
#endif
}

TEST(MacWindow, ReturnPressesTheSetupButtonWhileItIsVisibleAndNothingOnceHidden)
{
    TempFolder home;
    const std::string saved = std::getenv("HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    MacWindow w;
    w.pressReturn();
    EXPECT_EQ(w.status(),
              "Install and open Microsoft PowerPoint once, then return to Zarpel setup.");

    w.workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
    w.panel.answer = home.makeFolder(documents);
    w.pressReturn();
    ASSERT_TRUE(w.status().starts_with("Zarpel is ready.")) << w.status();
    ASSERT_TRUE([w.installButton() isHidden]);

    const auto calls = w.workspace.calls.size();
    const int questions = w.panel.questions;
    w.pressReturn();
    EXPECT_EQ(w.workspace.calls.size(), calls);
    EXPECT_EQ(w.panel.questions, questions);
    EXPECT_TRUE(w.status().starts_with("Zarpel is ready."));
    ::setenv("HOME", saved.c_str(), 1);
}

// Return in the launched window asks the folder question in the real NSOpenPanel, modally.
TEST(MacWindow, ReturnOpensTheFolderPanel)
{
    TempFolder home;
    const std::string saved = std::getenv("HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    home.makeFolder(documents);
    MacWindow w(platform::Location::directory(ZARPEL_RESOURCES_DIR), true);
    w.workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
    std::string title;
    {
        const ScopedModalWatch watch([&](NSWindow* modal) { title = str([modal title]); });
        w.pressReturn();
    }
    EXPECT_EQ(title, "Allow PowerPoint setup");
    EXPECT_EQ(w.status(), "Setup cancelled. No add-in files were changed.");
    ::setenv("HOME", saved.c_str(), 1);
}

TEST(MacWindow, SideButtonsGoThroughTheWorkspaceAndChangeNothingOnScreen)
{
    MacWindow w;
    const std::string status = w.status();
    [w.app.get() openPowerPoint];
    EXPECT_EQ(w.workspace.calls, (std::vector<std::string>{"url com.microsoft.Powerpoint"}));

    w.workspace.calls.clear();
    w.workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
    [w.app.get() openPowerPoint];
    NSButton* help = [w.elements() objectAtIndex:6];
    [help performClick:nil];
    [help performClick:nil];
    const std::string page = "url-open " + std::string(settings::helpPageURL);
    EXPECT_EQ(w.workspace.calls,
              (std::vector<std::string>{"url com.microsoft.Powerpoint",
                                        "open /Applications/PowerPoint.app", page, page}));
    EXPECT_EQ(w.status(), status);
    EXPECT_FALSE([w.installButton() isHidden]);
    EXPECT_TRUE([w.openButton() isHidden]);
}

#ifdef GNUSTEP
// After success the first Tab goes from "Open PowerPoint" to "Setup help", which shows its
// focus: the key view loop made at launch, with "Open PowerPoint" hidden, led GNUstep into a
// label's text, which shows none. (On a Mac, Tab reaches buttons only where the user's keyboard
// navigation lets it.)
TEST(MacWindow, TheFirstTabAfterSuccessReachesSetupHelp)
{
    TempFolder home;
    const std::string saved = std::getenv("HOME");
    ::setenv("HOME", home.path().c_str(), 1);
    const platform::Location answer = home.makeFolder(documents);
    {
        MacWindow w;
        w.workspace.application = platform::Location::directory("/Applications/PowerPoint.app");
        w.panel.answer = answer;
        [w.installButton() performClick:nil];
        ASSERT_EQ([w.window() firstResponder], w.openButton());
        [w.window() selectNextKeyView:nil];
        EXPECT_EQ([w.window() firstResponder], [w.elements() objectAtIndex:6]);
    }
    ::setenv("HOME", saved.c_str(), 1);
}
#endif

} // namespace
} // namespace zarpel
