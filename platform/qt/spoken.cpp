#include "platform/qt/spoken.h"

#include <QAccessibleWidget>
#include <QByteArrayView>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace zarpel::platform {
namespace {

constexpr const char* roleProperty = "zarpelAccessibleRole";

QtMessageHandler nextHandler = nullptr;

bool isKnownBridgeWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtWarningMsg || context.category == nullptr) {
        return false;
    }
    const QByteArrayView category(context.category);
    return (category == "qt.accessibility.atspi" &&
            text.contains(QLatin1String("AtSpiAdaptor: Accessible invalid"))) ||
           (category == "default" &&
            text.contains(QLatin1String("QSpiApplication::keyEventError")));
}

void passOnAllButKnownBridgeWarnings(QtMsgType type, const QMessageLogContext& context,
                                     const QString& text)
{
    if (!isKnownBridgeWarning(type, context, text) && nextHandler != nullptr) {
        nextHandler(type, context, text);
    }
}

// A widget read with the role it was given; a label's name and description are its text.
class RoleAccessible final : public QAccessibleWidget {
public:
    RoleAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        const auto* label = qobject_cast<const QLabel*>(widget());
        if (label != nullptr && (t == QAccessible::Name || t == QAccessible::Description)) {
            return label->accessibleName().isEmpty() || t == QAccessible::Description
                       ? label->text()
                       : label->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* withGivenRole(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QVariant role = widget->property(roleProperty);
    return role.isValid() ? new RoleAccessible(widget, static_cast<QAccessible::Role>(role.toInt()))
                          : nullptr;
}

// Qt tells its observers that accessibility is active before its bridge is made, in the same
// call: what is told waits for the event loop.
class LateListenerWelcome final : public QObject, public QAccessible::ActivationObserver {
public:
    explicit LateListenerWelcome(QWidget* window)
        : QObject(window)
        , window_(window)
    {
        QAccessible::installActivationObserver(this);
    }
    ~LateListenerWelcome() override { QAccessible::removeActivationObserver(this); }
    LateListenerWelcome(const LateListenerWelcome&) = delete;
    LateListenerWelcome& operator=(const LateListenerWelcome&) = delete;

    void accessibilityActiveChanged(bool active) override
    {
        if (active) {
            QTimer::singleShot(0, this, &LateListenerWelcome::tell);
        }
    }

private:
    // A window that becomes active later is told by Qt itself.
    void tell()
    {
        if (window_ == nullptr || !window_->isActiveWindow()) {
            return;
        }
        QAccessible::State active;
        active.active = true;
        QAccessibleStateChangeEvent activation(window_, active);
        QAccessible::updateAccessibility(&activation);
        if (QWidget* focused = window_->focusWidget()) {
            QAccessibleEvent focus(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }

    QPointer<QWidget> window_;
};

} // namespace

void quietTheBridgesKnownWarnings()
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        return;
    }
    nextHandler = qInstallMessageHandler(passOnAllButKnownBridgeWarnings);
}

void tellLateListenersOfTheFocus(QWidget* window)
{
    new LateListenerWelcome(window);
}

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(withGivenRole);
        return true;
    }();
    (void)installed;
    widget->setProperty(roleProperty, static_cast<int>(role));
    // An interface made before (a label's text set while assistive technology listens makes
    // one) is dropped, so that the next one asked for has the role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
        made != nullptr && dynamic_cast<RoleAccessible*>(made) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

Announcer::Announcer(QWidget* window)
    : notice_(new QLabel(window))
{
    notice_->setObjectName("announcement");
    notice_->setFixedSize(0, 0);
    // Shown only to say something: an empty notice appearing with its window says nothing.
    notice_->hide();
    setAccessibleRole(notice_, QAccessible::Notification);
}

Announcer::~Announcer()
{
    delete notice_.data();
}

// Hidden and shown again, so that a text said twice is heard twice.
void Announcer::announce(const QString& text)
{
    notice_->hide();
    notice_->setText(text);
    notice_->show();
}

} // namespace zarpel::platform
