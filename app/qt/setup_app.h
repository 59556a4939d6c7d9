#pragma once

#include "flow/setup_flow.h"
#include "platform/services.h"

#include <memory>
#include <vector>

#include <QMainWindow>

class QLabel;
class QScrollArea;
class QStyle;
class QPushButton;
class QVBoxLayout;

namespace zarpel {
namespace platform {
class Announcer;
}

// The program's one window and the application's delegate: builds its content when launching
// has finished, runs the setup flow from its "Set up Zarpel" button and shows the outcome, and
// answers the two side buttons.
class SetupApp final : public QMainWindow {
    Q_OBJECT

public:
    // Makes the window without content; nothing is shown yet.
    explicit SetupApp(platform::Services services);
    ~SetupApp() override;

    // Builds the whole interface and shows it. Called once, when launching has finished; a
    // second call changes nothing.
    void applicationDidFinishLaunching();
    // Closing the window ends the program.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }

    // "Set up Zarpel": the whole setup run; its outcome is the status text.
    void install();
    // "Open PowerPoint": starts PowerPoint when it is installed; nothing is shown.
    void openPowerPoint();
    // "Setup help": opens the help page in the default browser.
    void openHelp();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void completeAfterFirstFrame();
    void pressDefaultButton();
    QVBoxLayout* createColumn();
    QLabel* createPicture();
    QPushButton* createInstallButton();
    QPushButton* createOpenButton();
    QPushButton* createHelpButton();
    void createMenu();
    void centreAndShow();
    void fitToScreen();
    void fitToFrame();
    QSize fittedSize(const QSize& available) const;
    void showOutcome(const SetupOutcome& outcome);
    void setStatus(const QString& text);

    platform::Services services_;
    SetupFlow flow_;
    // Draws the buttons' focus ring; owned by the window.
    QStyle* focusRing_;

    // Set once while the interface is built, then never replaced; the window owns them.
    QScrollArea* scroller_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* installButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    // Speaks each new status to a screen reader.
    std::unique_ptr<platform::Announcer> announcer_;
    // The frame the window was last fitted to; none until the platform or the window manager
    // tells it.
    QMargins fittedFrame_;
    // A status to announce once the window is active again; empty when none waits.
    QString pendingAnnouncement_;
    // The labels that become selectable and copyable after the first frame; empty from then on.
    std::vector<QLabel*> selectableLabels_;
};

} // namespace zarpel
