#pragma once

#include "platform/bundle.h"
#include "platform/folder_panel.h"
#include "platform/workspace.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarpel::test_support {

// A workspace that knows one application, or none, and records what it was asked.
class FakeWorkspace final : public platform::Workspace {
public:
    std::optional<platform::Location> application;
    // How many instances run at each call of runningProcesses; the last value repeats.
    std::vector<int> runningCounts{0};
    std::vector<std::string> calls;
    // Every question fails with a failure of no kind the program knows, as a broken platform
    // service's would.
    bool broken = false;

    std::optional<platform::Location> applicationLocation(std::string_view id) override
    {
        calls.push_back("url " + std::string(id));
        if (broken) {
            throw std::runtime_error("the workspace is gone");
        }
        return application;
    }
    std::vector<int> runningProcesses(std::string_view id) override
    {
        calls.push_back("running " + std::string(id));
        const auto index = std::min(runningQueries++, runningCounts.size() - 1);
        return std::vector<int>(static_cast<std::size_t>(runningCounts[index]), 4242);
    }
    void launchApplication(const platform::Location& location) override
    {
        calls.push_back("open " + location.path());
    }
    bool openWebPage(std::string_view url) override
    {
        calls.push_back("url-open " + std::string(url));
        return true;
    }

private:
    std::size_t runningQueries = 0;
};

class FakeBundle final : public platform::Bundle {
public:
    std::optional<platform::Location> folder;
    std::optional<platform::Location> resourceFolder() override { return folder; }
};

// A panel that answers with a chosen location (or cancels). Before answering it offers each of
// `candidates` to the question's validation, as a user confirming them in turn would, and
// records the verdicts. The folder it answers records when its access begins and ends.
class FakeFolderPanel final : public platform::FolderPanel {
public:
    std::vector<platform::Location> candidates;
    std::optional<platform::Location> answer;
    // Whether the answered folder's access needs beginning (a grant, as on macOS).
    bool grants = true;

    std::vector<std::string> verdicts;
    std::optional<platform::FolderQuestion> asked;
    int questions = 0;
    // "start <path>" and "stop <path>", in order.
    std::vector<std::string> accessCalls;

    std::unique_ptr<platform::ChosenFolder>
    chooseFolder(const platform::FolderQuestion& question) override
    {
        ++questions;
        asked = question;
        for (const auto& candidate : candidates) {
            verdicts.push_back(question.validate(candidate).value_or("accepted"));
        }
        if (!answer) {
            return nullptr;
        }
        return std::make_unique<Chosen>(*answer, *this);
    }

private:
    class Chosen final : public platform::ChosenFolder {
    public:
        Chosen(platform::Location location, FakeFolderPanel& panel)
            : location_(std::move(location))
            , panel_(panel)
        {
        }
        ~Chosen() override
        {
            if (begun_) {
                panel_.accessCalls.push_back("stop " + location_.path());
            }
        }
        const platform::Location& location() const override { return location_; }
        bool beginAccess() override
        {
            panel_.accessCalls.push_back("start " + location_.path());
            begun_ = panel_.grants;
            return begun_;
        }

    private:
        platform::Location location_;
        FakeFolderPanel& panel_;
        bool begun_ = false;
    };
};

} // namespace zarpel::test_support
