#pragma once

#include "platform/folder_panel.h"

#include <vector>

namespace zarpel::platform {

// The folder panel as NSOpenPanel, made afresh for each question and run modally on the main
// thread. Its delegate judges each confirmation with the question's validation while the panel
// is open (panel:validateURL:error:); a refusal's text is the error's description, which the
// panel shows while it stays open. The answer holds the panel's own URL, on which access is
// begun and ended (startAccessingSecurityScopedResource, stopAccessingSecurityScopedResource).
class MacFolderPanel final : public FolderPanel {
public:
    std::unique_ptr<ChosenFolder> chooseFolder(const FolderQuestion& question) override;
    // The folders the last panel showed, in order: the one it appeared in (its directoryURL
    // once it is up, which a sandbox may have chosen over the starting folder), each it moved
    // to (panel:didChangeToDirectoryURL:) and the one it closed in, a folder shown twice in a
    // row once. For the checks that show where a panel opened; the run's texts do not depend
    // on it.
    const std::vector<Location>& foldersShown() const { return shown_; }

private:
    std::vector<Location> shown_;
};

} // namespace zarpel::platform
