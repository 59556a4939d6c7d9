#include "platform/macos/macos_open_panel.h"

#include "platform/macos/cocoa_text.h"
#include "platform/macos/panel_answers_store.h"

#import <AppKit/AppKit.h>

// Forwards the panel's validation to the plain C++ delegate.
@interface ZarpelPanelDelegate : NSObject <NSOpenSavePanelDelegate> {
    platform::OpenPanelDelegate* _delegate;
}
- (instancetype)initWithDelegate:(platform::OpenPanelDelegate*)delegate;
@end

@implementation ZarpelPanelDelegate

- (instancetype)initWithDelegate:(platform::OpenPanelDelegate*)delegate
{
    self = [super init];
    if (self != nil) {
        _delegate = delegate;
    }
    return self;
}

- (BOOL)panel:(id)sender validateURL:(NSURL*)url error:(NSError**)outError
{
    (void)sender;
    if (_delegate == nullptr || !url.isFileURL) {
        return url.isFileURL;
    }
    const auto refusal =
        _delegate->validate(platform::Location::directory(platform::cocoa::text(url.path)));
    if (!refusal) {
        return YES;
    }
    if (outError != nullptr) {
        *outError = [NSError
            errorWithDomain:@"ZarpelSetup"
                       code:1
                   userInfo:@{NSLocalizedDescriptionKey : platform::cocoa::text(*refusal)}];
    }
    return NO;
}

@end

namespace platform {

struct MacOpenPanel::Cocoa {
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    // The panel does not keep its delegate alive; this does, for as long as the panel lives.
    ZarpelPanelDelegate* delegate = nil;
};

MacOpenPanel::MacOpenPanel(std::shared_ptr<PanelAnswers> answers)
    : cocoa_(std::make_unique<Cocoa>())
    , answers_(std::move(answers))
{
}

MacOpenPanel::~MacOpenPanel()
{
    cocoa_->panel.delegate = nil;
}

void MacOpenPanel::setTitle(const std::string& title)
{
    cocoa_->panel.title = cocoa::text(title);
}

void MacOpenPanel::setMessage(const std::string& message)
{
    cocoa_->panel.message = cocoa::text(message);
}

void MacOpenPanel::setPrompt(const std::string& prompt)
{
    cocoa_->panel.prompt = cocoa::text(prompt);
}

void MacOpenPanel::setCanChooseFiles(bool can)
{
    cocoa_->panel.canChooseFiles = can;
}

void MacOpenPanel::setCanChooseDirectories(bool can)
{
    cocoa_->panel.canChooseDirectories = can;
}

void MacOpenPanel::setAllowsMultipleSelection(bool allows)
{
    cocoa_->panel.allowsMultipleSelection = allows;
}

void MacOpenPanel::setCanCreateDirectories(bool can)
{
    cocoa_->panel.canCreateDirectories = can;
}

void MacOpenPanel::setShowsHiddenFiles(bool shows)
{
    cocoa_->panel.showsHiddenFiles = shows;
}

void MacOpenPanel::setDirectoryURL(const Location& folder)
{
    cocoa_->panel.directoryURL = cocoa::fileURL(Location::directory(folder.path()));
}

void MacOpenPanel::setDelegate(OpenPanelDelegate* delegate)
{
    cocoa_->delegate = [[ZarpelPanelDelegate alloc] initWithDelegate:delegate];
    cocoa_->panel.delegate = cocoa_->delegate;
}

int MacOpenPanel::runModal()
{
    const NSModalResponse response = [cocoa_->panel runModal];
    if (response != NSModalResponseOK) {
        return 0;
    }
    if (NSURL* chosen = cocoa_->panel.URL; chosen != nil && chosen.isFileURL) {
        const Location location = Location::directory(cocoa::text(chosen.path));
        [answers_->store().urls setObject:chosen
                                   forKey:cocoa::text(location.standardized().path())];
    }
    return responseOK;
}

std::optional<Location> MacOpenPanel::URL() const
{
    NSURL* chosen = cocoa_->panel.URL;
    if (chosen == nil || !chosen.isFileURL) {
        return std::nullopt;
    }
    return Location::directory(cocoa::text(chosen.path));
}

} // namespace platform
