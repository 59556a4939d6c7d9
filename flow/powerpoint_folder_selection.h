#pragma once

#include "platform/folder_panel.h"
#include "platform/location.h"

#include <memory>
#include <optional>
#include <string>

namespace zarpel {

// The panel's judge: refuses every folder but PowerPoint's container Documents folder.
class PowerPointFolderSelection final {
public:
    explicit PowerPointFolderSelection(platform::Location documents)
        : documents(std::move(documents))
    {
    }

    // Accepts the candidate when, standardized, it is the same location as `documents`;
    // otherwise answers the refusal's text.
    std::optional<std::string> validate(const platform::Location& candidate) const;

    // The standardized expected Documents location.
    const platform::Location documents;
};

// Asks the user to confirm PowerPoint's container Documents folder in the modal panel, which
// opens in the container folder. `expected` is the Documents location as built from the home
// folder (not yet standardized). Returns the confirmed folder exactly as the panel gives it, or
// none when the user cancelled.
std::unique_ptr<platform::ChosenFolder> chooseDocuments(const platform::Location& expected,
                                                        platform::FolderPanel& panel);

} // namespace zarpel
