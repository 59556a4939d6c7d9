#pragma once

#include "platform/access_grants.h"
#include "platform/bundle.h"
#include "platform/open_panel.h"
#include "platform/workspace.h"

#include <algorithm>
#include <functional>
#include <optional>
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

    std::optional<platform::Location> urlForApplication(std::string_view id) override
    {
        calls.push_back("url " + std::string(id));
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

// A panel that records its settings in order and answers with a chosen location (or cancels).
// Before answering it offers each of `candidates` to the delegate, as a user confirming them
// in turn would, and records the verdicts.
class FakeOpenPanel final : public platform::OpenPanel {
public:
    struct Script {
        std::vector<platform::Location> candidates;
        std::optional<platform::Location> answer;
        std::vector<std::string> settings;
        std::vector<std::string> verdicts;
        int panelsMade = 0;
    };

    explicit FakeOpenPanel(Script& script)
        : script_(script)
    {
        ++script_.panelsMade;
    }

    void setTitle(const std::string& v) override { record("title", v); }
    void setMessage(const std::string& v) override { record("message", v); }
    void setPrompt(const std::string& v) override { record("prompt", v); }
    void setCanChooseFiles(bool v) override { record("canChooseFiles", v); }
    void setCanChooseDirectories(bool v) override { record("canChooseDirectories", v); }
    void setAllowsMultipleSelection(bool v) override { record("allowsMultipleSelection", v); }
    void setCanCreateDirectories(bool v) override { record("canCreateDirectories", v); }
    void setShowsHiddenFiles(bool v) override { record("showsHiddenFiles", v); }
    void setDirectoryURL(const platform::Location& v) override { record("directory", v.path()); }
    void setDelegate(platform::OpenPanelDelegate* v) override
    {
        delegate_ = v;
        record("delegate", v != nullptr);
    }

    int runModal() override
    {
        for (const auto& candidate : script_.candidates) {
            try {
                delegate_->panel(*this, candidate);
                script_.verdicts.push_back("accepted");
            } catch (const std::exception& refusal) {
                script_.verdicts.push_back(refusal.what());
            }
        }
        return script_.answer ? responseOK : 0;
    }
    std::optional<platform::Location> URL() const override { return script_.answer; }

private:
    void record(const char* name, const std::string& value)
    {
        script_.settings.push_back(std::string(name) + "=" + value);
    }
    void record(const char* name, bool value) { record(name, std::string(value ? "yes" : "no")); }

    Script& script_;
    platform::OpenPanelDelegate* delegate_ = nullptr;
};

} // namespace testing_support
