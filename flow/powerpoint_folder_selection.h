#pragma once

#include "platform/location.h"
#include "platform/open_panel.h"

#include <functional>
#include <memory>
#include <optional>

// The panel's delegate: refuses every folder but PowerPoint's container Documents folder.
class PowerPointFolderSelection final : public platform::OpenPanelDelegate {
public:
    explicit PowerPointFolderSelection(platform::Location documents)
        : documents(std::move(documents))
    {
    }

    // Accepts the candidate when, standardized, it is the same location as `documents`;
    // otherwise answers the refusal's text.
    std::optional<std::string> validate(const platform::Location& candidate) override;

    // The standardized expected Documents location.
    const platform::Location documents;
};

// Asks the user to confirm PowerPoint's container Documents folder in a modal panel that
// opens in the container folder. `expected` is the Documents location as built from the home
// folder (not yet standardized). Returns the confirmed location exactly as the panel gives it,
// or none when the user cancelled. Never fails.
std::optional<platform::Location>
chooseDocuments(const platform::Location& expected,
                const std::function<std::unique_ptr<platform::OpenPanel>()>& makeOpenPanel);
