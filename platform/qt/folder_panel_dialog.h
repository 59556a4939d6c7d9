#pragma once

#include "platform/open_panel.h"

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace platform {

// The folder panel's window: a message, a sidebar of places (the home folder and the folder the
// panel starts in), the folders of the current one with their dates, the current folder's path,
// and the confirm and cancel buttons. Confirming offers the selected folder, or else the current
// one, to the delegate; a refusal is shown in the panel, which stays open. It keeps no history
// and writes no settings.
class FolderPanelDialog final : public QDialog {
public:
    FolderPanelDialog();

    void setMessage(const QString& text);
    void setPrompt(const QString& text);
    void setShowsFiles(bool shows);
    void setShowsHiddenFiles(bool shows);
    void setAllowsMultipleSelection(bool allows);
    void setDelegate(OpenPanelDelegate* delegate) { delegate_ = delegate; }
    // The folder shown first, which also becomes a place of the sidebar.
    void setStartFolder(const QString& path);

    // Shows the folder's contents, as double-clicking it or choosing it in the sidebar does.
    void openFolder(const QString& path);
    QString currentFolder() const;
    // The confirmed locations, after the panel was accepted.
    const QStringList& chosen() const { return chosen_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QStringList candidates() const;
    void confirm();
    void refuse(const QString& text);
    void updatePlaces(const QString& startFolder);

    QFileSystemModel* model_;
    QTreeView* folders_;
    QListWidget* places_;
    QLabel* message_;
    QLabel* path_;
    QLabel* refusal_;
    QPushButton* confirm_;
    OpenPanelDelegate* delegate_ = nullptr;
    bool showsFiles_ = false;
    QStringList chosen_;
};

} // namespace platform
