#include "platform/macos/macos_folder_panel.h"

#include "platform/macos/cocoa_text.h"
#include "platform/macos/macos_folder_panel_cocoa.h"
#include "platform/macos/panel_judge.h"

@implementation ZarpelFolderPanelDelegate

- (instancetype)initWithJudge:(zarpel::platform::PanelJudge*)judge
                        shown:(std::vector<zarpel::platform::Location>*)shown
{
    self = [super init];
    if (self != nil) {
        _judge = judge;
        _shown = shown;
    }
    return self;
}

- (void)note:(NSURL*)folder
{
    if (folder == nil || !folder.isFileURL) {
        return;
    }
    const auto location =
        zarpel::platform::Location::directory(zarpel::platform::cocoa::text(folder.path));
    if (_shown->empty() || !(_shown->back() == location)) {
        _shown->push_back(location);
    }
}

- (void)noteFolderOf:(NSSavePanel*)panel
{
    [self note:panel.directoryURL];
}

- (void)panel:(id)sender didChangeToDirectoryURL:(NSURL*)url
{
    (void)sender;
    [self note:url];
}

- (BOOL)panel:(id)sender validateURL:(NSURL*)url error:(NSError**)outError
{
    if (!url.isFileURL) {
        return NO;
    }
    if (_judge->accepts(zarpel::platform::cocoa::text(url.path))) {
        return YES;
    }
    if (_judge->failure()) {
        [(NSSavePanel*)sender cancel:nil];
    } else if (outError != nullptr) {
        NSDictionary* info =
            [NSDictionary dictionaryWithObject:zarpel::platform::cocoa::text(_judge->refusal())
                                        forKey:NSLocalizedDescriptionKey];
        *outError = [NSError errorWithDomain:@"ZarpelSetup" code:1 userInfo:info];
    }
    return NO;
}

@end

namespace zarpel::platform {

namespace cocoa {

SecurityScopedFolder::SecurityScopedFolder(NSURL* chosen)
    : url_(chosen)
    , location_(Location::directory(text(chosen.path)))
{
}

SecurityScopedFolder::~SecurityScopedFolder()
{
    if (accessing_) {
        [url_.get() stopAccessingSecurityScopedResource];
    }
}

bool SecurityScopedFolder::beginAccess()
{
    // Each start must be matched by one stop: a second call begins nothing more.
    if (!accessing_) {
        accessing_ = [url_.get() startAccessingSecurityScopedResource];
    }
    return accessing_;
}

} // namespace cocoa

namespace {

// The settings every question shares: one folder, hidden ones shown, nothing created.
void configure(NSOpenPanel* panel, const FolderQuestion& question)
{
    panel.title = cocoa::text(question.title);
    panel.message = cocoa::text(question.message);
    panel.prompt = cocoa::text(question.prompt);
    panel.canChooseFiles = NO;
    panel.canChooseDirectories = YES;
    panel.allowsMultipleSelection = NO;
    panel.canCreateDirectories = NO;
    panel.showsHiddenFiles = YES;
    panel.directoryURL = cocoa::fileURL(Location::directory(question.startingFolder.path()));
}

} // namespace

std::unique_ptr<ChosenFolder> MacFolderPanel::chooseFolder(const FolderQuestion& question)
{
    PanelJudge judge(question);
    std::unique_ptr<ChosenFolder> chosen;
    @autoreleasepool {
        NSOpenPanel* panel = [NSOpenPanel openPanel];
        configure(panel, question);
        // The panel does not keep its delegate alive; this does, until the panel is done.
        shown_.clear();
        const auto delegate = cocoa::Strong<ZarpelFolderPanelDelegate>::adopt(
            [[ZarpelFolderPanelDelegate alloc] initWithJudge:&judge shown:&shown_]);
        panel.delegate = delegate.get();
        // Once the panel is up, its modal loop's first turn notes where it opened.
        [delegate.get() performSelector:@selector(noteFolderOf:)
                             withObject:panel
                             afterDelay:0
                                inModes:[NSArray arrayWithObject:NSModalPanelRunLoopMode]];
        const NSModalResponse response = [panel runModal];
        [NSObject cancelPreviousPerformRequestsWithTarget:delegate.get()];
        panel.delegate = nil;
        [delegate.get() noteFolderOf:panel];
        NSURL* answered = panel.URL;
        if (response == NSModalResponseOK && answered != nil && answered.isFileURL) {
            chosen = std::make_unique<cocoa::SecurityScopedFolder>(answered);
        }
    }
    if (judge.failure()) {
        std::rethrow_exception(judge.failure());
    }
    return chosen;
}

} // namespace zarpel::platform
