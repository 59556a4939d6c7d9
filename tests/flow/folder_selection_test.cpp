#include "flow/powerpoint_folder_selection.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::Location;

const std::string refusal = "Open Data, then Documents inside Microsoft PowerPoint, and click "
                            "Allow PowerPoint setup. No files have been changed.";

const std::string home = "/home/user";
const std::string container = home + "/Library/Containers/com.microsoft.Powerpoint";
const Location expected = Location::directory(home).appending(
    "Library/Containers/com.microsoft.Powerpoint/Data/Documents", true);

TEST(FolderSelection, AcceptsOnlyTheExpectedDocumentsFolder)
{
    PowerPointFolderSelection selection(expected.standardized());
    const std::pair<std::string, bool> cases[] = {
        {container, false},
        {container + "/Data", false},
        {container + "/Data/Documents", true},
        {container + "/Data/./Documents/.", true},
        {container + "/Data/Documents/../Documents", true},
        {container + "/Data/Documents/wef", false},
        {home + "/Documents", false},
        {"/Documents", false},
    };
    for (const auto& [path, accepted] : cases) {
        EXPECT_EQ(selection.validate(Location::directory(path)),
                  accepted ? std::nullopt : std::optional(refusal))
            << path;
    }
}

TEST(FolderSelection, AsksItsQuestionInTheContainerAndReturnsThePanelsAnswerUnchanged)
{
    test_support::FakeFolderPanel panel;
    panel.candidates = {Location::directory(container),
                        Location::directory(container + "/Data/./Documents")};
    panel.answer = Location::directory(container + "/Data/./Documents");
    const auto chosen = chooseDocuments(expected, panel);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->location(), panel.answer);
    ASSERT_TRUE(panel.asked);
    EXPECT_EQ(panel.asked->title, "Allow PowerPoint setup");
    EXPECT_EQ(panel.asked->message,
              "Double-click Data, then Documents. Click Allow PowerPoint setup to install Zarpel. "
              "Only this PowerPoint folder will be used.");
    EXPECT_EQ(panel.asked->prompt, "Allow PowerPoint setup");
    EXPECT_EQ(panel.asked->startingFolder, Location::directory(container));
    EXPECT_EQ(panel.verdicts, (std::vector<std::string>{refusal, "accepted"}));

    test_support::FakeFolderPanel cancelled;
    EXPECT_EQ(chooseDocuments(expected, cancelled), nullptr);
    EXPECT_EQ(cancelled.questions, 1);
}

} // namespace

} // namespace zarpel
