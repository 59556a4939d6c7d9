#pragma once

// The window's own texts, shared by the Linux window (app/) and the AppKit window (macOS) so that
// each exists once. UTF-8.
namespace zarpel::window_texts {

inline constexpr const char* title = "Zarpel for PowerPoint";
inline constexpr const char* pictureLabel = "Zarpel by Brakmor";
inline constexpr const char* heading = "Your questions. Inside PowerPoint.";
inline constexpr const char* introduction =
    "One-time setup for this Mac. Save your work and quit PowerPoint before continuing. Your "
    "presentations and existing Zarpel connections stay in place.";
inline constexpr const char* installButton = "Set up Zarpel";
inline constexpr const char* initialStatus =
    "You will sign in to your Zarpel account inside PowerPoint after setup.";
inline constexpr const char* openButton = "Open PowerPoint";
inline constexpr const char* helpButton = "Setup help";
// The application's menu, where a menu bar shows its title, and its one entry.
inline constexpr const char* applicationMenu = "Zarpel Setup";
inline constexpr const char* quit = "Quit Zarpel Setup";

} // namespace zarpel::window_texts
