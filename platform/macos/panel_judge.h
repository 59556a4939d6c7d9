#pragma once

#include "platform/folder_panel.h"

#include <exception>
#include <string>

namespace zarpel::platform {

// The folder question's validation as the panel's delegate asks it, catching what it throws.
// Plain C++: under GNUstep's runtime no catch clause of Objective-C++ catches a C++ exception,
// and no exception may pass through AppKit's frames on a Mac either.
class PanelJudge {
public:
    explicit PanelJudge(const FolderQuestion& question)
        : question_(question)
    {
    }

    // Whether the folder at `path` is accepted; when it is not, refusal() is the text to show.
    // A failure of the validation refuses this folder and every later one and is kept in
    // failure(). Never throws.
    bool accepts(const std::string& path) noexcept;

    const std::string& refusal() const { return refusal_; }
    const std::exception_ptr& failure() const { return failure_; }

private:
    const FolderQuestion& question_;
    std::string refusal_;
    std::exception_ptr failure_;
};

} // namespace zarpel::platform
