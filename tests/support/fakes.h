#pragma once

#include "platform/access_grants.h"
#include "platform/bundle.h"
#include "platform/open_panel.h"
#include "platform/workspace.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// A workspace that knows one application, or none, and records what it was asked.
class FakeWorkspace final : public platform::Workspace {
public:
    std::optional<platform::Location> application;
    // How many instances run at each call of runningApplications; the last value repeats.
    std::vector<int> runningCounts{0};
    std::vector<std::string> calls;
    // Every question fails with a failure of no kind the program knows, as a broken platform
    // service's would.
    bool broken = false;

    std::optional<platform::Location> urlForApplication(std::string_view id) override
    {
        calls.push_back("url " + std::string(id));
        if (broken) {
            throw std::runtime_error("the workspace is gone");
        }
        return application;
    }
    std::vector<int> runningApplications(std::string_view id) override
    {
        calls.push_back("running " + std::string(id));
        const auto index = std::min(runningQueries++, runningCounts.size() - 1);
        return std::vector<int>(static_cast<std::size_t>(runningCounts[index]), 4242);
    }
    void openApplication(const platform::Location& location) override
    {
        calls.push_back("open " + location.path());
    }
    bool openURL(std::string_view url) override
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
    std::optional<platform::Location> resourceURL() override { return folder; }
};

class RecordingAccessGrants final : public platform::AccessGrants {
public:
    bool grants = true;
    std::vector<std::string> calls;

    bool startAccessingSecurityScopedResource(const platform::Location& location) override
    {
        calls.push_back("start " + location.path());
        return grants;
    }
    void stopAccessingSecurityScopedResource(const platform::Location& location) override
    {
        calls.push_back("stop " + location.path());
    }
};

// A panel that answers with a chosen location (or cancels). Before answering it offers each of
// `candidates` to the delegate, as a user confirming them in turn would, and records the
// verdicts.
class FakeOpenPanel final : public platform::OpenPanel {
public:
    struct Script {
        std::vector<platform::Location> candidates;
        std::optional<platform::Location> answer;
        std::vector<std::string> verdicts;
        std::optional<platform::Location> directory;
        int panelsMade = 0;
    };

    explicit FakeOpenPanel(Script& script)
        : script_(script)
    {
        ++script_.panelsMade;
    }

    void setTitle(const std::string&) override {}
    void setMessage(const std::string&) override {}
    void setPrompt(const std::string&) override {}
    void setCanChooseFiles(bool) override {}
    void setCanChooseDirectories(bool) override {}
    void setAllowsMultipleSelection(bool) override {}
    void setCanCreateDirectories(bool) override {}
    void setShowsHiddenFiles(bool) override {}
    void setDirectoryURL(const platform::Location& folder) override { script_.directory = folder; }
    void setDelegate(platform::OpenPanelDelegate* delegate) override { delegate_ = delegate; }

    int runModal() override
    {
        for (const auto& candidate : script_.candidates) {
            script_.verdicts.push_back(delegate_->validate(candidate).value_or("accepted"));
        }
        return script_.answer ? responseOK : 0;
    }
    std::optional<platform::Location> URL() const override { return script_.answer; }

private:
    Script& script_;
    platform::OpenPanelDelegate* delegate_ = nullptr;
};

} // namespace testing_support
