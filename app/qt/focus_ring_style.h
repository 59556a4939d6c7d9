#pragma once

#include <QProxyStyle>

namespace zarpel {

// The application's style, with two additions for the window:
// - a ring in the highlight colour (as much darker or lighter as it takes to stand out 3:1 from
//   the window) around a push button that has the keyboard focus after keyboard navigation, so
//   that a keyboard user can see what Space will press (some styles, Fusion among them, draw no
//   visible focus on a default button);
// - inline buttons (the property "inline" set): link-coloured text with no frame and almost no
//   margin, underlined under the pointer, so that their text starts at the column's edge.
class FocusRingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
};

} // namespace zarpel
