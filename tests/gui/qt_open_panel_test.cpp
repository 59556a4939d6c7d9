// The folder panel as Qt's own dialog, on the offscreen platform, driven as a user would drive
// it through the folder question.
#include "flow/powerpoint_folder_selection.h"
#include "platform/qt/qt_open_panel.h"
#include "tests/support/temp_folder.h"

#include <filesystem>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using platform::Location;

const std::string refusal = "Open Data, then Documents inside Microsoft PowerPoint, and click "
                            "Allow PowerPoint setup. No files have been changed.";
const std::string message = "Double-click Data, then Documents. Click Allow PowerPoint setup to "
                            "install Zarpel. Only this PowerPoint folder will be used.";

// The real panel, on the offscreen platform, driven as a user would drive it.
class RealPanel : public ::testing::Test {
protected:
    RealPanel()
    {
        temp.makeFolder("Library/Containers/com.microsoft.Powerpoint/Data/Documents");
        temp.makeFolder("Library/Containers/com.microsoft.Powerpoint/.hidden");
        documents = temp.location("Library/Containers/com.microsoft.Powerpoint/Data/Documents");
        documents = Location::directory(documents.path());
    }

    static QFileDialog* openDialog()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    // Opens `folder` in the dialog and clicks the confirm button.
    static void confirm(QFileDialog* dialog, const Location& folder)
    {
        dialog->setDirectory(QString::fromStdString(folder.path()));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    }

    // Runs `steps` inside the panel's modal loop, one event-loop turn after another, while the
    // returned timer lives.
    [[nodiscard]] static std::unique_ptr<QTimer> during(std::vector<std::function<void()>> steps)
    {
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(),
                         [remaining = std::move(steps)]() mutable {
                             if (openDialog() == nullptr || remaining.empty()) {
                                 return;
                             }
                             auto step = std::move(remaining.front());
                             remaining.erase(remaining.begin());
                             step();
                         });
        timer->start(20);
        return timer;
    }

    std::optional<Location> choose()
    {
        return chooseDocuments(documents, [] { return std::make_unique<platform::QtOpenPanel>(); });
    }

    testing_support::TempFolder temp;
    Location documents;
};

TEST_F(RealPanel, AppliesItsSettings)
{
    QStringList seen;
    const auto driver = during({[&] {
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Allow PowerPoint setup");
        EXPECT_EQ(dialog->findChild<QLabel*>("panelMessage")->text().toStdString(), message);
        EXPECT_TRUE(dialog->findChild<QLabel*>("panelMessage")->isVisible());
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Allow PowerPoint setup");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_TRUE(dialog->testOption(QFileDialog::ReadOnly));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->filter() & QDir::Hidden);
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(),
                  documents.parent().parent().path());
        const auto* newFolder = dialog->findChild<QWidget*>("newFolderButton");
        EXPECT_TRUE(newFolder == nullptr || !newFolder->isVisible());
        // A window of its own, not attached to another.
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        std::filesystem::create_directories(ZARPEL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog->grab().save(QString(ZARPEL_SCREENSHOT_DIR) + "/panel.png"));
        dialog->reject();
    }});
    EXPECT_EQ(choose(), std::nullopt);
}

TEST_F(RealPanel, RefusesAWrongFolderAndStaysOpenThenAcceptsTheRightOne)
{
    bool stayedOpen = false;
    QString shown;
    const auto driver = during({
        [&] { confirm(openDialog(), documents.parent()); },
        [&] {
            auto* box = openDialog()->findChild<QMessageBox*>();
            ASSERT_NE(box, nullptr);
            shown = box->text();
            stayedOpen = openDialog() != nullptr && openDialog()->isVisible();
            box->accept();
        },
        [&] { confirm(openDialog(), documents); },
    });
    const auto chosen = choose();
    EXPECT_EQ(shown.toStdString(), refusal);
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, documents);
    EXPECT_TRUE(chosen->isDirectory());
}

} // namespace
