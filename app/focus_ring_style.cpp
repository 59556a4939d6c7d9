#include "app/focus_ring_style.h"

#include <QPainter>
#include <QStyleOption>
#include <QWidget>

namespace {

// Room around an inline button's text, for the focus ring.
constexpr int inlineMargin = 2;

bool isInline(const QWidget* widget)
{
    return widget != nullptr && widget->property("inline").toBool();
}

void drawInlineText(const QStyleOptionButton& button, QPainter* painter)
{
    QFont font = painter->font();
    font.setUnderline((button.state & QStyle::State_MouseOver) != 0);
    painter->setFont(font);
    painter->setPen(button.palette.color(QPalette::Link));
    painter->drawText(button.rect.adjusted(inlineMargin, 0, -inlineMargin, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, button.text);
}

} // namespace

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
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), isInline(widget) ? 1 : 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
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
