#pragma once

#include "platform/location.h"

#include <optional>
#include <string>

namespace platform {

// Validates the candidate that the user confirms in an open panel.
class OpenPanelDelegate {
public:
    virtual ~OpenPanelDelegate() = default;

    // Answers none to accept the candidate, or the refusal's text, which the panel shows while
    // it stays open (panel:validateURL:error:, the text as the error's description).
    virtual std::optional<std::string> validate(const Location& candidate) = 0;
};

// A modal folder- or file-selection dialog in a window of its own. The settings apply to the
// next runModal(); all are meant to be made before it.
class OpenPanel {
public:
    // runModal()'s answer when the user confirmed; anything else means cancelled.
    static constexpr int responseOK = 1;

    virtual ~OpenPanel() = default;

    virtual void setTitle(const std::string& title) = 0;
    // Shown above the list of files.
    virtual void setMessage(const std::string& message) = 0;
    // The confirm button's text.
    virtual void setPrompt(const std::string& prompt) = 0;
    virtual void setCanChooseFiles(bool can) = 0;
    virtual void setCanChooseDirectories(bool can) = 0;
    virtual void setAllowsMultipleSelection(bool allows) = 0;
    // When false, no folder can be created (nor renamed or deleted) from the panel.
    virtual void setCanCreateDirectories(bool can) = 0;
    virtual void setShowsHiddenFiles(bool shows) = 0;
    // The folder shown first.
    virtual void setDirectoryURL(const Location& folder) = 0;
    // Not owned: the caller keeps the delegate alive until the panel has closed.
    virtual void setDelegate(OpenPanelDelegate* delegate) = 0;

    virtual int runModal() = 0;
    // After a confirmation, the confirmed location (a folder location for a folder).
    virtual std::optional<Location> URL() const = 0;
};

} // namespace platform
