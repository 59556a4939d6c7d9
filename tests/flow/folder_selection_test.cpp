#include "flow/powerpoint_folder_selection.h"
#include "tests/support/fakes.h"

#include <gtest/gtest.h>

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

TEST(FolderSelection, OpensInTheContainerAndReturnsThePanelsAnswerUnchanged)
{
    testing_support::FakeOpenPanel::Script script;
    script.candidates = {Location::directory(container),
                         Location::directory(container + "/Data/./Documents")};
    script.answer = Location::directory(container + "/Data/./Documents");
    const auto chosen = chooseDocuments(
        expected, [&] { return std::make_unique<testing_support::FakeOpenPanel>(script); });
    EXPECT_EQ(chosen, script.answer);
    EXPECT_EQ(script.directory, Location::directory(container));
    EXPECT_EQ(script.verdicts, (std::vector<std::string>{refusal, "accepted"}));

    testing_support::FakeOpenPanel::Script cancelled;
    EXPECT_EQ(
        chooseDocuments(
            expected, [&] { return std::make_unique<testing_support::FakeOpenPanel>(cancelled); }),
        std::nullopt);
    EXPECT_EQ(cancelled.panelsMade, 1);
}

} // namespace
