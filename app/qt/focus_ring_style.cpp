#include "app/qt/focus_ring_style.h"

#include "platform/qt/contrast.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace zarpel {

namespace {

// Room around an inline button's text, for the focus ring.
constexpr int inlineMargin = 2;
// The ring is two pixels wide and stands out from the window by 3:1, as a control's outline must
// to be seen (WCAG's non-text contrast).
constexpr int ringWidth = 2;
constexpr double ringContrast = 3.0;

// Text must stand out from the window by 4.5:1 to be read.
constexpr double textContrast = 4.5;

// The palette's colour, or the first shade of it that stands out from the window by `minimum`.
QColor against(const QPalette& palette, QPalette::ColorRole role, double minimum)
{
    const QColor colour = palette.color(role);
    const QColor window = palette.color(QPalette::Window);
    const platform::Rgb shade =
        platform::readableShade({colour.red(), colour.green(), colour.blue()},
                                {window.red(), window.green(), window.blue()}, minimum);
    return {shade.red, shade.green, shade.blue};
}

bool isInline(const QWidget* widget)
{
    return widget != nullptr && widget->property("inline").toBool();
}

void drawInlineText(const QStyleOptionButton& button, QPainter* painter)
{
    QFont font = painter->font();
    font.setUnderline((button.state & QStyle::State_MouseOver) != 0);
    painter->setFont(font);
    // The link colour as text: a palette's link colour need not be readable on its window.
    painter->setPen(against(button.palette, QPalette::Link, textContrast));
    painter->drawText(button.rect.adjusted(inlineMargin, 0, -inlineMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, button.text);
}

// The gap between a widget and the ring around it.
constexpr int ringGap = 1;

} // namespace

QColor focusRingColour(const QPalette& palette)
{
    return against(palette, QPalette::Highlight, ringContrast);
}

RingAroundFocus::RingAroundFocus(QWidget* widget)
    : QObject(widget)
    , widget_(widget)
{
    widget->installEventFilter(this);
    widget->parentWidget()->installEventFilter(this);
}

QRect RingAroundFocus::ring() const
{
    const int outset = ringGap + ringWidth;
    return widget_->geometry().adjusted(-outset, -outset, outset, outset);
}

bool RingAroundFocus::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* parent = widget_->parentWidget();
    if (watched == widget_ &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
         event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // Repaint the whole parent: a move or resize leaves the old ring behind.
        parent->update();
    } else if (watched == parent && event->type() == QEvent::Paint && widget_->hasFocus()) {
        // The parent draws nothing of its own over its background: the ring goes on first.
        QPainter painter(parent);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(focusRingColour(parent->palette()), ringWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = ringWidth / 2.0;
        painter.drawRoundedRect(QRectF(ring()).adjusted(inset, inset, -inset, -inset), 4, 4);
    }
    return false;
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || button == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    if (isInline(widget)) {
        drawInlineText(*button, painter);
    } else {
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    const bool keyboardFocus =
        (option->state & State_HasFocus) != 0 && (option->state & State_KeyboardFocusChange) != 0;
    if (keyboardFocus) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(focusRingColour(option->palette), ringWidth));
        painter->setBrush(Qt::NoBrush);
        // The pen straddles the line: inset by half its width, the ring covers whole pixels.
        const qreal inset = ringWidth / 2.0;
        painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 4, 4);
    }
    painter->restore();
}

QSize FocusRingStyle::sizeFromContents(ContentsType type, const QStyleOption* option,
                                       const QSize& contents, const QWidget* widget) const
{
    if (type == CT_PushButton && isInline(widget)) {
        return contents + QSize(2 * inlineMargin, 2 * inlineMargin);
    }
    return QProxyStyle::sizeFromContents(type, option, contents, widget);
}

} // namespace zarpel
