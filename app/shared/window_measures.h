#pragma once

// The window's measures, shared by the Qt window (app/qt/) and the AppKit window (app/appkit/) so
// that each exists once. Points, which are logical pixels on Linux; fonts are the system font at
// these sizes.
namespace zarpel::window_measures {

inline constexpr int contentWidth = 580;
inline constexpr int contentHeight = 520;
// The column hangs from the top with these margins.
inline constexpr int sideMargin = 36;
inline constexpr int topMargin = 32;
inline constexpr int spacing = 20;
inline constexpr int pictureSize = 60;
// The column's width, the content's less the two side margins, is the labels' wrapping width.
inline constexpr int wrappingWidth = contentWidth - 2 * sideMargin;

inline constexpr int headingFontSize = 25; // bold
inline constexpr int introductionFontSize = 15;
inline constexpr int statusFontSize = 14;

} // namespace zarpel::window_measures
