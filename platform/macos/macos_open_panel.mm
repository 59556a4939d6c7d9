#include "platform/macos/macos_open_panel.h"

#include "platform/macos/cocoa_text.h"
#include "platform/macos/macos_open_panel_cocoa.h"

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
    if (!url.isFileURL) {
        return NO;
    }
    const auto refusal =
        _delegate->validate(platform::Location::directory(platform::cocoa::text(url.path)));
    if (!refusal) {
        return YES;
    }
    if (outError != nullptr) {
        NSDictionary* info = [NSDictionary dictionaryWithObject:platform::cocoa::text(*refusal)
                                                         forKey:NSLocalizedDescriptionKey];
        *outError = [NSError errorWithDomain:@"ZarpelSetup" code:1 userInfo:info];
    }
    return NO;
}

@end

namespace platform {

MacOpenPanel::MacOpenPanel()
    : cocoa_(std::make_unique<Cocoa>())
{
    cocoa_->panel = cocoa::Strong<NSOpenPanel>([NSOpenPanel openPanel]);
}

MacOpenPanel::~MacOpenPanel()
{
    cocoa_->panel.get().delegate = nil;
}

void MacOpenPanel::setTitle(const std::string& title)
{
    cocoa_->panel.get().title = cocoa::text(title);
}

void MacOpenPanel::setMessage(const std::string& message)
{
    cocoa_->panel.get().message = cocoa::text(message);
}

void MacOpenPanel::setPrompt(const std::string& prompt)
{
    cocoa_->panel.get().prompt = cocoa::text(prompt);
}

void MacOpenPanel::setCanChooseFiles(bool can)
{
    cocoa_->panel.get().canChooseFiles = can;
}

void MacOpenPanel::setCanChooseDirectories(bool can)
{
    cocoa_->panel.get().canChooseDirectories = can;
}

void MacOpenPanel::setAllowsMultipleSelection(bool allows)
{
    cocoa_->panel.get().allowsMultipleSelection = allows;
}

void MacOpenPanel::setCanCreateDirectories(bool can)
{
    cocoa_->panel.get().canCreateDirectories = can;
}

void MacOpenPanel::setShowsHiddenFiles(bool shows)
{
    cocoa_->panel.get().showsHiddenFiles = shows;
}

void MacOpenPanel::setDirectoryURL(const Location& folder)
{
    cocoa_->panel.get().directoryURL = cocoa::fileURL(Location::directory(folder.path()));
}

void MacOpenPanel::setDelegate(OpenPanelDelegate* delegate)
{
    cocoa_->delegate = cocoa::Strong<ZarpelPanelDelegate>::adopt(
        [[ZarpelPanelDelegate alloc] initWithDelegate:delegate]);
    cocoa_->panel.get().delegate = cocoa_->delegate.get();
}

int MacOpenPanel::runModal()
{
    return [cocoa_->panel.get() runModal] == NSModalResponseOK ? responseOK : 0;
}

std::optional<Location> MacOpenPanel::URL() const
{
    NSURL* chosen = cocoa_->panel.get().URL;
    if (chosen == nil || !chosen.isFileURL) {
        return std::nullopt;
    }
    return Location::directory(cocoa::text(chosen.path))
        .granted(std::make_shared<PanelGrant>(chosen));
}

} // namespace platform
