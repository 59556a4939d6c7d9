// The folder panel (a dialog of Qt widgets), on the offscreen platform, driven as a user would
// drive it through the folder question.
#include "flow/powerpoint_folder_selection.h"
#include "platform/qt/folder_panel_dialog.h"
#include "platform/qt/qt_open_panel.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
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

    static platform::FolderPanelDialog* openDialog()
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* dialog = dynamic_cast<platform::FolderPanelDialog*>(window);
                dialog && dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }

    // Opens `folder` in the panel and clicks the confirm button.
    static void confirm(platform::FolderPanelDialog* dialog, const Location& folder)
    {
        dialog->openFolder(QString::fromStdString(folder.path()));
        dialog->confirmButton()->click();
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

TEST_F(RealPanel, AppliesItsSettingsAndLooksFinished)
{
    const auto driver = during({[&] {
        platform::FolderPanelDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Allow PowerPoint setup");
        EXPECT_EQ(dialog->findChild<QLabel*>("panelMessage")->text().toStdString(), message);
        EXPECT_TRUE(dialog->findChild<QLabel*>("panelMessage")->isVisible());
        EXPECT_EQ(dialog->confirmButton()->text(), "Allow PowerPoint setup");
        // It opens in the container, whose hidden folders show.
        EXPECT_EQ(dialog->currentFolder().toStdString(), documents.parent().parent().path());
        auto* folders = dialog->findChild<QTreeView*>("folders");
        const auto* model = folders->model();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folders->rootIndex()) == 2; }));
        QStringList names;
        for (int row = 0; row < model->rowCount(folders->rootIndex()); ++row) {
            names.push_back(model->index(row, 0, folders->rootIndex()).data().toString());
        }
        names.sort();
        EXPECT_EQ(names, (QStringList{".hidden", "Data"}));
        // Places that matter, with no scroll bar: home and the container.
        auto* places = dialog->findChild<QListWidget*>("places");
        ASSERT_EQ(places->count(), 2);
        EXPECT_EQ(places->item(0)->text(), "Home");
        EXPECT_EQ(places->item(1)->text(), "com.microsoft.Powerpoint");
        EXPECT_FALSE(places->verticalScrollBar()->isVisible());
        // Wide enough for the names and the whole date.
        EXPECT_GE(dialog->width(), 720);
        const int dateColumn = 3;
        for (int row = 0; row < model->rowCount(folders->rootIndex()); ++row) {
            const QString date =
                model->index(row, dateColumn, folders->rootIndex()).data().toString();
            EXPECT_FALSE(date.isEmpty());
            EXPECT_GT(folders->header()->sectionSize(dateColumn),
                      folders->fontMetrics().horizontalAdvance(date))
                << date.toStdString();
        }
        // Icons drawn for twice the pixels where the screen has them.
        const QIcon folderIcon = dialog->style()->standardIcon(QStyle::SP_DirIcon);
        EXPECT_EQ(folderIcon.pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
        // The full path of the current folder, not cut.
        EXPECT_EQ(dialog->findChild<QLabel*>("currentFolder")->text().toStdString(),
                  documents.parent().parent().path());
        // A window of its own, not attached to another; no way to make a folder.
        EXPECT_TRUE(dialog->isWindow());
        EXPECT_EQ(dialog->parentWidget(), nullptr);
        EXPECT_EQ(dialog->findChild<QWidget*>("newFolderButton"), nullptr);
        std::filesystem::create_directories(ZARPEL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog->grab().save(QString(ZARPEL_SCREENSHOT_DIR) + "/panel.png"));
        dialog->reject();
    }});
    EXPECT_EQ(choose(), std::nullopt);
}

TEST_F(RealPanel, ShowsARefusalInThePanelAndStaysOpenThenAcceptsTheRightFolder)
{
    bool stayedOpen = false;
    QString shown;
    const auto driver = during({
        [&] { confirm(openDialog(), documents.parent()); },
        [&] {
            auto* refusalText = openDialog()->findChild<QLabel*>("refusal");
            shown = refusalText->isVisible() ? refusalText->text() : QString();
            stayedOpen = openDialog() != nullptr && openDialog()->isVisible();
            std::filesystem::create_directories(ZARPEL_SCREENSHOT_DIR);
            openDialog()->grab().save(QString(ZARPEL_SCREENSHOT_DIR) + "/panel-refusal.png");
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

// The panel keeps no history: a question asked and answered writes nothing in the user's
// configuration folder.
TEST_F(RealPanel, WritesNoSettings)
{
    const testing_support::TempFolder config;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    {
        const auto driver = during({[&] { confirm(openDialog(), documents); }});
        EXPECT_EQ(choose(), documents);
    }
    if (previous != nullptr) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_TRUE(testing_support::snapshot(config.path()).empty());
}

} // namespace
