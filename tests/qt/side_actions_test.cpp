#include "settings.h"
#include "tests/support/app_harness.h"

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using test_support::AppHarness;

struct Screen {
    QString status;
    bool installVisible;
    bool openVisible;
    bool operator==(const Screen&) const = default;
};

Screen screenOf(AppHarness& h)
{
    return {h.status()->text(), !h.installButton()->isHidden(), !h.openButton()->isHidden()};
}

TEST(SideActions, OpenPowerPointLaunchesItOnlyWhenInstalledAndChangesNothing)
{
    AppHarness h;
    const Screen before = screenOf(h);
    h.openButton()->click();
    EXPECT_EQ(h.workspace.calls, std::vector<std::string>{"url com.microsoft.Powerpoint"});
    EXPECT_EQ(screenOf(h), before);

    h.workspace.calls.clear();
    h.workspace.application = platform::Location("/usr/share/applications/pp.desktop");
    h.openButton()->click();
    h.openButton()->click();
    EXPECT_EQ(h.workspace.calls, (std::vector<std::string>{
                                     "url com.microsoft.Powerpoint",
                                     "open /usr/share/applications/pp.desktop",
                                     "url com.microsoft.Powerpoint",
                                     "open /usr/share/applications/pp.desktop",
                                 }));
    EXPECT_EQ(screenOf(h), before);
}

TEST(SideActions, EveryClickOnSetupHelpOpensThePageAgain)
{
    AppHarness h;
    const Screen before = screenOf(h);
    auto* help = h.find<QPushButton>("helpButton");
    help->click();
    help->click();
    const std::string open = "url-open " + std::string(settings::helpPageURL);
    EXPECT_EQ(h.workspace.calls, (std::vector<std::string>{open, open}));
    EXPECT_EQ(screenOf(h), before);
}

} // namespace

} // namespace zarpel
