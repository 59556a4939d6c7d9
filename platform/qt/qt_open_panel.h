#pragma once

#include "platform/open_panel.h"

#include <memory>

namespace platform {

class FolderPanelDialog;

// The open panel as a dialog of Qt widgets (platform/qt/folder_panel_dialog.h): the delegate
// validates each confirmation while it is open, and a refusal is shown in the panel itself.
// Folders cannot be created from it, whatever setCanCreateDirectories says.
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
    std::unique_ptr<FolderPanelDialog> dialog_;
};

} // namespace platform
