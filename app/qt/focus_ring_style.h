#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>
#include <QRect>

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

// The ring's colour: the palette's highlight, as much darker or lighter as it takes to stand out
// 3:1 from the window.
QColor focusRingColour(const QPalette& palette);

// A ring just outside a widget that draws no focus of its own (a label reached by Tab), painted
// by its parent while the widget has the focus: inside the widget it would cross the text, which
// starts at the widget's edge. The parent's layout must leave room around the widget.
class RingAroundFocus final : public QObject {
public:
    // Owned by the widget, which must have its parent.
    explicit RingAroundFocus(QWidget* widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect ring() const;

    QWidget* widget_;
};

} // namespace zarpel
