#pragma once

#include "platform/folder_panel.h"
#include "platform/macos/strong.h"

#import <AppKit/AppKit.h>
#include <vector>

namespace zarpel::platform {
class PanelJudge;
} // namespace zarpel::platform

// Judges each of the panel's confirmations by the question's validation. A failure of the
// validation itself ends the panel; the judge keeps it for the caller.
// It also notes each folder the panel shows.
@interface ZarpelFolderPanelDelegate : NSObject <NSOpenSavePanelDelegate> {
    zarpel::platform::PanelJudge* _judge;
    std::vector<zarpel::platform::Location>* _shown;
}
// The judge and the list outlive the panel.
- (instancetype)initWithJudge:(zarpel::platform::PanelJudge*)judge
                        shown:(std::vector<zarpel::platform::Location>*)shown;
// Notes the folder the panel shows now.
- (void)noteFolderOf:(NSSavePanel*)panel;
@end

namespace zarpel::platform::cocoa {

// A folder the user chose in NSOpenPanel: the very URL the panel answered, which holds the
// user's permission (a URL rebuilt from its path would not). Access begun on it is ended when
// this goes, and only then.
class SecurityScopedFolder final : public ChosenFolder {
public:
    explicit SecurityScopedFolder(NSURL* chosen);
    ~SecurityScopedFolder() override;

    const Location& location() const override { return location_; }
    bool beginAccess() override;

    NSURL* url() const { return url_.get(); }

private:
    Strong<NSURL> url_;
    Location location_;
    bool accessing_ = false;
};

} // namespace zarpel::platform::cocoa
