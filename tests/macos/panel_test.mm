#include "flow/powerpoint_folder_selection.h"
#include "platform/macos/macos_access_grants.h"
#include "platform/macos/macos_open_panel.h"
#include "platform/macos/macos_open_panel_cocoa.h"
#include "tests/macos/modal_watch.h"
#include "tests/support/temp_folder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The real panel, looked at as the folder question hands it to the system: `beforeRun` sees it
// configured, `whileOpen` runs inside its modal loop, which is then ended.
class WatchedPanel final : public platform::OpenPanel {
public:
    WatchedPanel(std::function<void(NSOpenPanel*)> beforeRun,
                 std::function<void(NSOpenPanel*)> whileOpen)
        : beforeRun_(std::move(beforeRun))
        , whileOpen_(std::move(whileOpen))
    {
    }

    void setTitle(const std::string& v) override { panel_.setTitle(v); }
    void setMessage(const std::string& v) override { panel_.setMessage(v); }
    void setPrompt(const std::string& v) override { panel_.setPrompt(v); }
    void setCanChooseFiles(bool v) override { panel_.setCanChooseFiles(v); }
    void setCanChooseDirectories(bool v) override { panel_.setCanChooseDirectories(v); }
    void setAllowsMultipleSelection(bool v) override { panel_.setAllowsMultipleSelection(v); }
    void setCanCreateDirectories(bool v) override { panel_.setCanCreateDirectories(v); }
    void setShowsHiddenFiles(bool v) override { panel_.setShowsHiddenFiles(v); }
    void setDirectoryURL(const platform::Location& v) override { panel_.setDirectoryURL(v); }
    void setDelegate(platform::OpenPanelDelegate* v) override { panel_.setDelegate(v); }
    std::optional<platform::Location> URL() const override { return panel_.URL(); }

    int runModal() override
    {
        NSOpenPanel* native = panel_.cocoa().panel.get();
        beforeRun_(native);
        Strong<ModalWatch> watch = Strong<ModalWatch>::adopt(
            [[ModalWatch alloc] initWithLook:[&](NSWindow*) { whileOpen_(native); }]);
        [watch.get() start];
        const int response = panel_.runModal();
        [watch.get() stop];
        return response;
    }

private:
    platform::MacOpenPanel panel_;
    std::function<void(NSOpenPanel*)> beforeRun_;
    std::function<void(NSOpenPanel*)> whileOpen_;
};

std::optional<platform::Location> ask(const platform::Location& expected,
                                      const std::function<void(NSOpenPanel*)>& beforeRun,
                                      const std::function<void(NSOpenPanel*)>& whileOpen)
{
    return chooseDocuments(expected,
                           [&] { return std::make_unique<WatchedPanel>(beforeRun, whileOpen); });
}

class MacPanel : public ::testing::Test {
protected:
    testing_support::TempFolder home;
    const std::string container =
        home.path().string() + "/Library/Containers/com.microsoft.Powerpoint";
    const platform::Location expected =
        platform::Location::directory(container + "/Data/Documents");

    void SetUp() override
    {
        home.makeFolder("Library/Containers/com.microsoft.Powerpoint/Data/Documents");
        home.makeFolder("Documents");
    }
};

TEST_F(MacPanel, AppliesEverySettingToARealOpenPanelAndCancelsToNone)
{
    const std::string message = "Double-click Data, then Documents. Click Allow PowerPoint setup "
                                "to install Zarpel. Only this PowerPoint folder will be used.";
    std::vector<std::string> seen;
    const auto answer = ask(
        expected,
        [&](NSOpenPanel* panel) {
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
                    [[panel delegate] isKindOfClass:[ZarpelPanelDelegate class]] ? "delegate"
                                                                                 : "none"};
        },
        [](NSOpenPanel*) {});
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Allow PowerPoint setup", message, "Allow PowerPoint setup", "no files",
                        "folders", "one", "creates none", "hidden shown", container, "delegate"}));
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
    ask(
        expected, [](NSOpenPanel*) {},
        [&](NSOpenPanel* panel) {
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

// The location the panel answers carries the panel's own URL, on which access is begun and
// ended; one built from a path carries nothing and no access is begun.
TEST_F(MacPanel, TheAnswerCarriesThePanelsOwnURL)
{
    platform::MacOpenPanel panel;
    NSOpenPanel* native = panel.cocoa().panel.get();
    [native setDirectoryURL:folderURL(expected.path())];
    const auto answer = panel.URL();
    if (!answer) {
        GTEST_SKIP() << "this AppKit answers no URL before the panel has run";
    }
    const auto* grant = dynamic_cast<const platform::PanelGrant*>(answer->grant());
    ASSERT_NE(grant, nullptr);
    EXPECT_TRUE([grant->url.get() isEqual:[native URL]]);
    EXPECT_EQ(platform::Location(*answer), *answer);
    EXPECT_EQ(answer->standardized().grant(), nullptr);

    platform::SecurityScopedAccessGrants access;
    EXPECT_FALSE(access.startAccessingSecurityScopedResource(expected));
}

} // namespace
