#pragma once

#include "platform/folder_panel.h"

namespace zarpel::platform {

// The folder panel as a dialog of Qt widgets (platform/qt/folder_panel_dialog.h), made afresh for
// each question: the validation judges each confirmation while it is open, and a refusal is
// shown in the panel itself. Linux grants no access, so there is none to begin.
class QtFolderPanel final : public FolderPanel {
public:
    std::unique_ptr<ChosenFolder> chooseFolder(const FolderQuestion& question) override;
};

} // namespace zarpel::platform
