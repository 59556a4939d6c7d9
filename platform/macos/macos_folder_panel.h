#pragma once

#include "platform/folder_panel.h"

namespace zarpel::platform {

// The folder panel as NSOpenPanel, made afresh for each question and run modally on the main
// thread. Its delegate judges each confirmation with the question's validation while the panel
// is open (panel:validateURL:error:); a refusal's text is the error's description, which the
// panel shows while it stays open. The answer holds the panel's own URL, on which access is
// begun and ended (startAccessingSecurityScopedResource, stopAccessingSecurityScopedResource).
class MacFolderPanel final : public FolderPanel {
public:
    std::unique_ptr<ChosenFolder> chooseFolder(const FolderQuestion& question) override;
    // The panel's directoryURL when it closed.
    std::optional<Location> lastFolderShown() const override { return closedIn_; }

private:
    std::optional<Location> closedIn_;
};

} // namespace zarpel::platform
