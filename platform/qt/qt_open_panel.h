#pragma once

#include "platform/open_panel.h"

#include <memory>

namespace platform {

class ValidatingFileDialog;

// The open panel as Qt's own file dialog (never the desktop's native one, so that validation
// runs while it is open). A refusal is shown in a message box over the dialog.
class QtOpenPanel final : public OpenPanel {
public:
    QtOpenPanel();
    ~QtOpenPanel() override;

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
    void applySelectionMode();

    std::unique_ptr<ValidatingFileDialog> dialog_;
    bool canChooseFiles_ = true;
    bool canChooseDirectories_ = false;
    bool allowsMultipleSelection_ = false;
};

} // namespace platform
