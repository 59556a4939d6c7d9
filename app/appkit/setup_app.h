#pragma once

#include "platform/services.h"

#import <AppKit/AppKit.h>

namespace zarpel {
class SetupFlow;
} // namespace zarpel

// The application's delegate and the program's one window: builds the window in code when
// launching has finished, runs the setup flow from "Set up Zarpel" and shows its outcome, and
// answers the two side buttons. The decisions are the plain C++ SetupFlow's and app/shared's;
// this class only shows them.
@interface SetupApp : NSObject <NSApplicationDelegate> {
    NSWindow* _window;
    NSTextField* _status;
    NSButton* _installButton;
    NSButton* _openButton;
    zarpel::platform::Services* _services;
    zarpel::SetupFlow* _flow;
}

// The four objects stay empty until launching has finished; the platform's services come in here.
- (instancetype)initWithServices:(const zarpel::platform::Services&)services;

// Builds and shows the window; the main menu follows on the run loop's next turn.
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
// The main menu: one menu whose one entry, Quit (Command-Q), ends the program.
- (void)installMainMenu;
// "Set up Zarpel": the whole setup run; its outcome is the status text.
- (void)install;
// "Open PowerPoint": starts PowerPoint when it is installed; nothing is shown.
- (void)openPowerPoint;
// "Setup help": opens the help page in the default browser.
- (void)openHelp;
// Shows a new status and announces it to VoiceOver.
- (void)showStatus:(NSString*)status;
// Closing the window ends the program.
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)sender;
// The window keeps no state worth restoring; answering YES is what macOS 14 and later ask of
// every app, so that restoration decodes securely (it warns at launch otherwise).
- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)app;

- (NSWindow*)window;
- (NSTextField*)status;
- (NSButton*)installButton;
- (NSButton*)openButton;

@end
