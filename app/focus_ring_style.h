#pragma once

#include <QProxyStyle>

// The application's style, with a ring in the highlight colour around a push button that has the
// keyboard focus after keyboard navigation, so that a keyboard user can see what Space or Return
// will press. Some styles (Fusion among them) draw no visible focus on a default button.
class FocusRingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
