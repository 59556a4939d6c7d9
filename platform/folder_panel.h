#pragma once

#include "platform/location.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zarpel::platform {

// What the folder panel asks the user.
struct FolderQuestion {
    // The panel's window title.
    std::string title;
    // Shown above the folders.
    std::string message;
    // The confirm button's text.
    std::string prompt;
    // The folder shown first.
    Location startingFolder;
    // Judges each folder the user confirms while the panel is open: none accepts it; a text
    // refuses it, and the panel shows that text and stays open.
    std::function<std::optional<std::string>(const Location& candidate)> validate;
};

// A folder the user chose in the panel, with the access the choice granted. Access begun through
// it is ended when it goes out of scope.
class ChosenFolder {
public:
    ChosenFolder() = default;
    ChosenFolder(const ChosenFolder&) = delete;
    ChosenFolder& operator=(const ChosenFolder&) = delete;
    virtual ~ChosenFolder() = default;

    // The folder as the panel answered it.
    virtual const Location& location() const = 0;
    // Begins using the access that the user's choice granted, until this object is gone. False
    // when the system grants nothing that must be begun (nothing is then ended either).
    virtual bool beginAccess() = 0;
};

// The system's modal folder-selection panel. It offers folders only, one at a time, hidden ones
// included, and creates, renames or removes nothing.
class FolderPanel {
public:
    virtual ~FolderPanel() = default;

    // Shows the question and waits for the answer: the folder the user confirmed and that
    // question.validate accepted, or none when the user cancelled. Every confirmation is judged
    // while the panel is open.
    virtual std::unique_ptr<ChosenFolder> chooseFolder(const FolderQuestion& question) = 0;
};

} // namespace zarpel::platform
