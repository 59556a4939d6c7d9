#pragma once

#include "platform/open_panel.h"

#include <memory>

namespace platform {

// The folder panel as NSOpenPanel, run modally on the main thread. Its delegate asks the
// OpenPanelDelegate to validate each confirmation while the panel is open
// (panel:validateURL:error:); a refusal's text is the error's description, which the panel
// shows while it stays open. The answer carries the panel's own URL as its grant, which
// SecurityScopedAccessGrants begins and ends access on.
class MacOpenPanel final : public OpenPanel {
public:
    MacOpenPanel();
    ~MacOpenPanel() override;

    void setTitle(const std::string& title) override;
    void setMessage(const std::string& message) override;
    void setPrompt(const std::string& prompt) override;
    void setCanChooseFiles(bool can) override;
    void setCanChooseDirectories(bool can) override;
    void setAllowsMultipleSelection(bool allows) override;
    void setCanCreateDirectories(bool can) override;
    void setShowsHiddenFiles(bool shows) override;
    void setDirectoryURL(const Location& folder) override;
    void setDelegate(OpenPanelDelegate* delegate) override;

    int runModal() override;
    std::optional<Location> URL() const override;

    // The Objective-C objects (macos_open_panel_cocoa.h).
    struct Cocoa;
    Cocoa& cocoa() { return *cocoa_; }

private:
    std::unique_ptr<Cocoa> cocoa_;
};

} // namespace platform
