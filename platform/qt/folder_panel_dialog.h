#pragma once

#include "platform/location.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDialog>
#include <QMargins>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace zarpel::platform {

class Announcer;
class FolderView;
class PathLabel;

// The folder panel's window: a message, a sidebar of places (the home folder and the folder the
// panel starts in), the folders of the current one with their dates, the current folder's path,
// and the cancel and confirm buttons. Confirming offers the selected folder, or else the current
// one, to the validation; a refusal is shown in the panel, which stays open. It keeps no history
// and writes no settings.
//
// The keyboard, as in the Mac's panel and GTK's: the folder list has the focus first; Return (or
// Right, or Ctrl+Down) opens the selected folder, as a double-click does, and with nothing
// selected confirms the folder shown; Ctrl+Up, Alt+Up or Backspace goes to the enclosing folder;
// "/" or "~" typed in a list, or Ctrl+L, opens a path field that goes to the typed folder; the
// places open on Return and Space; the confirm button is the default button and Escape cancels.
class FolderPanelDialog final : public QDialog {
public:
    // Placed over its parent, the window it belongs to, which also says what it announces.
    explicit FolderPanelDialog(QWidget* parent = nullptr);
    ~FolderPanelDialog() override;

    void setMessage(const QString& text);
    void setPrompt(const QString& text);
    void setShowsFiles(bool shows);
    void setShowsHiddenFiles(bool shows);
    void setAllowsMultipleSelection(bool allows);
    // Judges each confirmed folder: none accepts it, a text refuses it.
    using Validation = std::function<std::optional<std::string>(const Location& candidate)>;
    void setValidation(Validation validation) { validation_ = std::move(validation); }
    // The folder shown first, which also becomes a place of the sidebar.
    void setStartFolder(const QString& path);

    // Shows the folder's contents, as double-clicking it or choosing it in the sidebar does.
    void openFolder(const QString& path);
    QString currentFolder() const;
    // The confirmed locations, after the panel was accepted.
    const QStringList& chosen() const { return chosen_; }
    QPushButton* confirmButton() const { return confirm_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QStringList candidates() const;
    void confirm();
    void refuse(const QString& text);
    void showRefusal(const QString& text);
    bool openSelectedFolder();
    void openEnclosingFolder();
    void openPlace();
    void showPathField(const QString& text);
    void hidePathField();
    void placeCompletions();
    void goToTypedFolder();
    void updatePlaces(const QString& startFolder);
    void highlightPlace();
    void colourRefusal();
    void fitToScreen();
    void fitToFrame();

    QFileSystemModel* model_;
    FolderView* folders_;
    QListWidget* places_;
    QLabel* message_;
    PathLabel* path_;
    QLineEdit* pathField_;
    QLabel* refusal_;
    QToolButton* up_;
    QPushButton* cancel_;
    QPushButton* confirm_;
    Validation validation_;
    std::unique_ptr<Announcer> announcer_;
    bool showsFiles_ = false;
    // The frame the panel was last fitted to; none until the platform or the window manager
    // tells it.
    QMargins fittedFrame_;
    QStringList chosen_;
};

} // namespace zarpel::platform
