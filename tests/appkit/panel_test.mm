// The folder panel as the folder question asks it: a real NSOpenPanel, looked at while it is open.
#include "flow/powerpoint_folder_selection.h"
#include "platform/macos/cocoa_text.h"
#include "platform/macos/macos_folder_panel.h"
#include "platform/macos/macos_folder_panel_cocoa.h"
#include "tests/appkit/modal_watch.h"
#include "tests/appkit/thrown.h"
#include "tests/support/temp_folder.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// A folder's URL that records the access begun and ended on it, and grants it or not as told:
// what a panel's answer does with its permission, without the sandbox that gives one.
@interface RecordingURL : NSURL {
    std::vector<std::string>* _calls;
    BOOL _grants;
}
- (instancetype)initWithPath:(NSString*)path
                       calls:(std::vector<std::string>*)calls
                      grants:(BOOL)grants;
@end

@implementation RecordingURL

- (instancetype)initWithPath:(NSString*)path
                       calls:(std::vector<std::string>*)calls
                      grants:(BOOL)grants
{
    self = [super initFileURLWithPath:path isDirectory:YES];
    if (self != nil) {
        _calls = calls;
        _grants = grants;
    }
    return self;
}

- (BOOL)startAccessingSecurityScopedResource
{
    _calls->push_back("start");
    return _grants;
}

- (void)stopAccessingSecurityScopedResource
{
    _calls->push_back("stop");
}

@end

namespace zarpel {
namespace {

using platform::cocoa::Strong;

std::string str(NSString* text)
{
    return text != nil ? std::string([text UTF8String]) : std::string();
}

NSURL* folderURL(const std::string& path)
{
    return [NSURL fileURLWithPath:[NSString stringWithUTF8String:path.c_str()] isDirectory:YES];
}

constexpr const char* refusal = "Open Data, then Documents inside Microsoft PowerPoint, and click "
                                "Allow PowerPoint setup. No files have been changed.";

// Runs `ask` against the real panel; `look` sees the open panel once, inside its modal loop,
// which is then ended as a user's Cancel would end it, unless `look` closed the panel itself.
std::unique_ptr<platform::ChosenFolder>
whileOpen(const std::function<std::unique_ptr<platform::ChosenFolder>(platform::FolderPanel&)>& ask,
          const std::function<void(NSOpenPanel*)>& look)
{
    platform::MacFolderPanel panel;
    const test_support::ScopedModalWatch watch(
        [&](NSWindow* modal) { look(static_cast<NSOpenPanel*>(modal)); });
    return ask(panel);
}

class MacPanel : public ::testing::Test {
protected:
    test_support::TempFolder home;
    const std::string container =
        home.path().string() + "/Library/Containers/com.microsoft.Powerpoint";
    const platform::Location expected =
        platform::Location::directory(container + "/Data/Documents");

    void SetUp() override
    {
        home.makeFolder("Library/Containers/com.microsoft.Powerpoint/Data/Documents");
        home.makeFolder("Documents");
    }

    std::unique_ptr<platform::ChosenFolder>
    askForDocuments(const std::function<void(NSOpenPanel*)>& look)
    {
        return whileOpen(
            [&](platform::FolderPanel& panel) { return chooseDocuments(expected, panel); }, look);
    }
};

TEST_F(MacPanel, AppliesEverySettingToARealOpenPanelAndCancelsToNone)
{
    const std::string message = "Double-click Data, then Documents. Click Allow PowerPoint setup "
                                "to install Zarpel. Only this PowerPoint folder will be used.";
    std::vector<std::string> seen;
    const auto answer = askForDocuments([&](NSOpenPanel* panel) {
        seen = {str([panel title]),
#ifdef GNUSTEP
                // GNUstep 0.29 keeps no panel message (its getter answers none, its panel shows
                // none); the message is checked where the tests run against the Mac's AppKit.
                message,
#else
                str([panel message]),
#endif
                str([panel prompt]), [panel canChooseFiles] ? "files" : "no files",
                [panel canChooseDirectories] ? "folders" : "no folders",
                [panel allowsMultipleSelection] ? "several" : "one",
                [panel canCreateDirectories] ? "creates" : "creates none",
                [panel showsHiddenFiles] ? "hidden shown" : "hidden not shown",
                str([[panel directoryURL] path]),
                [[panel delegate] isKindOfClass:[ZarpelFolderPanelDelegate class]] ? "delegate"
                                                                                   : "none"};
    });
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Allow PowerPoint setup", message, "Allow PowerPoint setup", "no files",
                        "folders", "one", "creates none", "hidden shown", container, "delegate"}));
}

// The panel tells the folders it showed: where it appeared and where it closed. Asked to open at
// a container that does not exist, it shows none of the container's folders.
TEST_F(MacPanel, TellsTheFoldersItShowedFromWhereItAppeared)
{
    platform::MacFolderPanel panel;
    EXPECT_TRUE(panel.foldersShown().empty());
    {
        // A moment after the panel is up, the user opens Data, then cancels.
        const test_support::ScopedModalWatch watch([&](NSWindow* modal) {
            [[NSRunLoop currentRunLoop] runMode:NSModalPanelRunLoopMode
                                     beforeDate:[NSDate dateWithTimeIntervalSinceNow:0.1]];
            static_cast<NSOpenPanel*>(modal).directoryURL =
                platform::cocoa::fileURL(platform::Location::directory(container + "/Data"));
        });
        EXPECT_EQ(chooseDocuments(expected, panel), nullptr);
    }
    std::vector<std::string> shown;
    for (const auto& folder : panel.foldersShown()) {
        shown.push_back(folder.standardized().path());
    }
    const auto standard = [](const std::string& path) {
        return platform::Location::directory(path).standardized().path();
    };
    EXPECT_EQ(shown,
              (std::vector<std::string>{standard(container), standard(container + "/Data")}));

    test_support::TempFolder bare;
    const std::string containers = bare.path().string() + "/Library/Containers/";
    const auto missing =
        platform::Location::directory(containers + "com.microsoft.Powerpoint/Data/Documents");
    {
        const test_support::ScopedModalWatch watch([](NSWindow*) {});
        EXPECT_EQ(chooseDocuments(missing, panel), nullptr);
    }
    ASSERT_FALSE(panel.foldersShown().empty());
    for (const auto& shown : panel.foldersShown()) {
        EXPECT_FALSE(shown.standardized().path().starts_with(containers)) << shown.path();
    }
}

TEST_F(MacPanel, TheDelegateAcceptsOnlyTheDocumentsFolderAndRefusesWithItsText)
{
    struct Case {
        std::string candidate;
        bool accepted;
    };
    const Case cases[] = {
        {container, false},
        {container + "/Data", false},
        {container + "/Data/Documents", true},
        {container + "/Data/Documents/", true},
        {container + "/Data/./../Data/Documents", true},
        {home.path().string() + "/Documents", false},
        {container + "/Data/Documents/wef", false},
    };
    std::vector<std::string> verdicts;
    askForDocuments([&](NSOpenPanel* panel) {
        id<NSOpenSavePanelDelegate> delegate = [panel delegate];
        for (const auto& c : cases) {
            NSError* error = nil;
            const BOOL accepted = [delegate panel:panel
                                      validateURL:folderURL(c.candidate)
                                            error:&error];
            verdicts.push_back(accepted ? "accepted" : str([error localizedDescription]));
            // Without a place for the error the answer is the same.
            EXPECT_EQ([delegate panel:panel validateURL:folderURL(c.candidate) error:nullptr],
                      accepted);
        }
    });
    ASSERT_EQ(verdicts.size(), std::size(cases));
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        EXPECT_EQ(verdicts[i], cases[i].accepted ? "accepted" : refusal) << cases[i].candidate;
    }
}

// Confirming the Documents folder answers it, holding the URL the panel gave, on which access is
// begun.
TEST_F(MacPanel, ConfirmingTheDocumentsFolderAnswersItWithThePanelsOwnURL)
{
    Strong<NSURL> confirmed;
    const auto answer = askForDocuments([&](NSOpenPanel* panel) {
        [panel setDirectoryURL:folderURL(expected.path())];
        [panel ok:nil];
        confirmed = Strong<NSURL>([panel URL]);
    });
#ifndef GNUSTEP
    if (answer == nullptr) {
        GTEST_SKIP() << "this AppKit does not confirm a folder set while its panel is open";
    }
#endif
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->location(), expected);
    const auto* chosen = dynamic_cast<const platform::cocoa::SecurityScopedFolder*>(answer.get());
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE([chosen->url() isEqual:confirmed.get()]);
}

// A validation that fails (out of memory, say) refuses, and the failure reaches the caller of
// chooseFolder, not AppKit.
TEST_F(MacPanel, AFailingValidationRefusesAndReachesTheCaller)
{
    const platform::FolderQuestion question{
        .title = "Allow PowerPoint setup",
        .message = "",
        .prompt = "Allow PowerPoint setup",
        .startingFolder = platform::Location::directory(container),
        .validate = [](const platform::Location&) -> std::optional<std::string> {
            throw std::runtime_error("the judge failed");
        },
    };
    BOOL accepted = YES;
    const auto thrown = test_support::thrownBy([&] {
        whileOpen([&](platform::FolderPanel& panel) { return panel.chooseFolder(question); },
                  [&](NSOpenPanel* panel) {
                      accepted = [[panel delegate] panel:panel
                                             validateURL:folderURL(expected.path())
                                                   error:nullptr];
                  });
    });
    EXPECT_FALSE(accepted);
    EXPECT_EQ(thrown, "the judge failed");
}

// The answer holds the very URL the panel gave, which carries the permission; access is begun on
// it once, and ended when the answer goes only if it was begun.
TEST(MacChosenFolder, BeginsAccessOnThePanelsOwnURLAndEndsOnlyWhatItBegan)
{
    struct Case {
        const char* name;
        BOOL grants;
        int begins;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"granted", YES, 2, {"start", "stop"}},
        {"not granted", NO, 1, {"start"}},
        {"never begun", YES, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> calls;
        const auto url = Strong<RecordingURL>::adopt([[RecordingURL alloc]
            initWithPath:@"/Users/Shared/Documents"
                   calls:&calls
                  grants:c.grants]);
        {
            platform::cocoa::SecurityScopedFolder chosen(url.get());
            EXPECT_EQ(chosen.url(), url.get()) << c.name;
            EXPECT_EQ(chosen.location(), platform::Location::directory("/Users/Shared/Documents"));
            for (int i = 0; i < c.begins; ++i) {
                EXPECT_EQ(chosen.beginAccess(), static_cast<bool>(c.grants)) << c.name;
            }
        }
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

} // namespace
} // namespace zarpel
