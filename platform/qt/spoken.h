#pragma once

#include <QAccessible>
#include <QPointer>
#include <QString>

class QLabel;
class QWidget;

namespace zarpel::platform {

// Gives the widget a role its class does not have for assistive technology (a label that is a
// heading, or an alert); its name stays its text, so that what is read is what is shown.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

// Tells a screen reader that starts listening after the window became active (Qt's bridge
// joins the accessibility bus in the background, which may end after the window is shown) that
// the window is active and where its focus is, as it would have heard at the activation. Made
// once for the window, which owns it.
void tellLateListenersOfTheFocus(QWidget* window);

// Leaves out two warnings Qt's accessibility bridge prints while a screen reader runs, which say
// nothing is wrong: a screen reader asking again about a folder list's row after the list
// showed another folder ("Accessible invalid"), and a screen reader too busy to answer about a
// key in time, which Qt then delivers itself ("keyEventError"). Every other message goes on as
// before. A developer who sets QT_LOGGING_RULES sees them all. Installed once, from main.
void quietTheBridgesKnownWarnings();

// Tells a screen reader a text without moving the focus: a notification that appears with the
// text as its name, which AT-SPI reports as "showing" and Orca speaks wherever the focus is. It
// takes no room and draws nothing. Orca reads a notification inside a dialog after the dialog's
// title and message, every time: a dialog's announcer lives in the window the dialog belongs to.
class Announcer {
public:
    explicit Announcer(QWidget* window);
    // The notice goes with the announcer, unless its window took it first.
    ~Announcer();
    Announcer(const Announcer&) = delete;
    Announcer& operator=(const Announcer&) = delete;

    void announce(const QString& text);

private:
    QPointer<QLabel> notice_;
};

} // namespace zarpel::platform
