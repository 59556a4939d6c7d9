#pragma once

#include "platform/macos/panel_answers.h"
#include "platform/open_panel.h"

#include <memory>

namespace platform {

// The folder panel as NSOpenPanel, run modally on the main thread inside the Qt application's
// event loop. Its delegate asks the OpenPanelDelegate to validate each confirmation while the
// panel is open (panel:validateURL:error:); a refusal's text is the error's description, which
// the panel shows as a sheet while it stays open.
class MacOpenPanel final : public OpenPanel {
public:
    explicit MacOpenPanel(std::shared_ptr<PanelAnswers> answers);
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

private:
    struct Cocoa;
    std::unique_ptr<Cocoa> cocoa_;
    std::shared_ptr<PanelAnswers> answers_;
};

} // namespace platform
