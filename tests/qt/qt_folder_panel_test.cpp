// The folder panel (a dialog of Qt widgets), on the offscreen platform, driven as a user would
// drive it through the folder question.
#include "flow/powerpoint_folder_selection.h"
#include "platform/qt/contrast.h"
#include "platform/qt/folder_panel_dialog.h"
#include "platform/qt/qt_folder_panel.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCompleter>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace zarpel {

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

    // The folder the panel answers, or none. Linux grants nothing to begin.
    std::optional<Location> choose()
    {
        platform::QtFolderPanel panel;
        const auto chosen = chooseDocuments(documents, panel);
        if (!chosen) {
            return std::nullopt;
        }
        EXPECT_FALSE(chosen->beginAccess());
        return chosen->location();
    }

    test_support::TempFolder temp;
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
// Over its window, and still there once the window has moved: a window manager frames the window
// after it is shown, and the window then moves to fit its frame, perhaps with the panel open.
TEST_F(RealPanel, StaysOverItsWindowWhenTheWindowMoves)
{
    QWidget window;
    window.resize(100, 100);
    window.move(350, 250);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    platform::FolderPanelDialog dialog(&window);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto over = [&] {
        return window.frameGeometry().center() -
               QRect(QPoint(0, 0), dialog.frameGeometry().size()).center();
    };
    EXPECT_EQ(dialog.frameGeometry().topLeft(), over());
    window.move(window.pos() + QPoint(20, 30));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.frameGeometry().topLeft() == over(); }, 2000))
        << "the panel stayed at " << dialog.x() << ", " << dialog.y();
}

TEST_F(RealPanel, WritesNoSettings)
{
    const test_support::TempFolder config;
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
    EXPECT_TRUE(test_support::snapshot(config.path()).empty());
}

// One thing a keyboard user does in the panel: a key (with its modifiers), or text typed once
// the folder shown has been read.
struct Keys {
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    const char* typed = nullptr;
    // The text typed is the temporary folder's path without its first "/", then `typed`.
    bool inTemp = false;
};

Keys type(const char* text)
{
    return {.typed = text};
}

Keys typePathInTemp(const char* text)
{
    return {.typed = text, .inTemp = true};
}

Keys press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {.key = key, .modifiers = modifiers};
}

// Sends real key events to the panel's window, which hands them to the focused control (or to
// an open completion list) as the window system would.
void send(platform::FolderPanelDialog* dialog, const Keys& keys, const std::string& temp)
{
    QWindow* window = dialog->windowHandle();
    if (keys.typed == nullptr) {
        QTest::keyClick(window, static_cast<Qt::Key>(keys.key), keys.modifiers);
        return;
    }
    const auto* folders = dialog->findChild<QTreeView*>("folders");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return folders->model()->rowCount(folders->rootIndex()) > 0; }));
    const std::string text = keys.inTemp ? temp.substr(1) + "/" + keys.typed : keys.typed;
    for (const char c : text) {
        QTest::keyClick(window, c);
    }
}

struct Route {
    const char* name;
    std::vector<Keys> keys;
    // The folder confirmed, relative to the temporary folder; none when the panel is cancelled.
    std::optional<std::string> chosen;
    // Whether a refusal was shown on the way.
    bool refused = false;
};

void PrintTo(const Route& route, std::ostream* out)
{
    *out << route.name;
}

const std::string container = "Library/Containers/com.microsoft.Powerpoint";

class KeyboardRoutes : public RealPanel, public ::testing::WithParamInterface<Route> {};

// Each route is keyboard only: the keys, one event-loop turn apart, then whatever the panel
// answers. A route that leaves the panel open fails by its Escape not having been reached.
TEST_P(KeyboardRoutes, FinishTheQuestion)
{
    const Route& route = GetParam();
    bool refused = false;
    std::vector<std::function<void()>> steps;
    for (const Keys& keys : route.keys) {
        steps.push_back([this, &refused, keys] {
            platform::FolderPanelDialog* dialog = openDialog();
            send(dialog, keys, temp.path().string());
            refused = refused || dialog->findChild<QLabel*>("refusal")->isVisible();
        });
    }
    bool leftOpen = false;
    steps.push_back([&leftOpen] {
        leftOpen = true;
        openDialog()->reject();
    });
    const auto driver = during(std::move(steps));
    const auto chosen = choose();
    EXPECT_FALSE(leftOpen) << "the keys did not close the panel";
    EXPECT_EQ(refused, route.refused);
    if (!route.chosen) {
        EXPECT_EQ(chosen, std::nullopt);
        return;
    }
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->standardized().path(), temp.location(*route.chosen).path());
}

const std::string documentsPath = container + "/Data/Documents";

INSTANTIATE_TEST_SUITE_P(
    Panel, KeyboardRoutes,
    ::testing::Values(
        Route{"TypeAheadAndReturnIntoDataAndDocumentsThenReturnConfirms",
              {type("da"), press(Qt::Key_Return), type("do"), press(Qt::Key_Return),
               press(Qt::Key_Return)},
              documentsPath},
        Route{"RightAndControlDownOpenAsReturnDoesButNeverConfirm",
              {press(Qt::Key_Right), press(Qt::Key_Down, Qt::ControlModifier), type("Da"),
               press(Qt::Key_Right), type("Do"), press(Qt::Key_Down, Qt::ControlModifier),
               press(Qt::Key_Enter, Qt::KeypadModifier)},
              documentsPath},
        Route{"ATypedPathGoesThereThenReturnConfirms",
              {press(Qt::Key_Slash),
               typePathInTemp("Library/Containers/com.microsoft.Powerpoint/Data/Documents"),
               press(Qt::Key_Return), press(Qt::Key_Return)},
              documentsPath},
        Route{"ControlLTypesOnFromTheFolderShown",
              {press(Qt::Key_L, Qt::ControlModifier), type("Data/Documents"), press(Qt::Key_Return),
               press(Qt::Key_Return)},
              documentsPath},
        Route{"ReturnAtOnceIsRefusedAndTheUserGoesOn",
              {press(Qt::Key_Return), type("da"), press(Qt::Key_Return), type("do"),
               press(Qt::Key_Return), press(Qt::Key_Return)},
              documentsPath,
              true},
        Route{"ControlUpGoesToTheEnclosingFolder",
              {type("da"), press(Qt::Key_Return), press(Qt::Key_Up, Qt::ControlModifier),
               press(Qt::Key_Return), press(Qt::Key_Escape)},
              std::nullopt,
              true},
        // As in file dialogs; in Data, "da" finds nothing and Return would be refused.
        Route{"AltUpGoesToTheEnclosingFolder",
              {type("da"), press(Qt::Key_Return), press(Qt::Key_Up, Qt::AltModifier), type("da"),
               press(Qt::Key_Return), type("do"), press(Qt::Key_Return), press(Qt::Key_Return)},
              documentsPath},
        Route{"BackspaceGoesToTheEnclosingFolder",
              {type("da"), press(Qt::Key_Return), press(Qt::Key_Backspace), type("da"),
               press(Qt::Key_Return), type("do"), press(Qt::Key_Return), press(Qt::Key_Return)},
              documentsPath},
        Route{"ThePlacesOpenOnReturnAndSpace",
              {type("da"), press(Qt::Key_Return), press(Qt::Key_Backtab, Qt::ShiftModifier),
               press(Qt::Key_Home), press(Qt::Key_Space), press(Qt::Key_End), press(Qt::Key_Return),
               press(Qt::Key_Tab), type("da"), press(Qt::Key_Return), type("do"),
               press(Qt::Key_Return), press(Qt::Key_Return)},
              documentsPath},
        Route{"EscapeCancels", {press(Qt::Key_Escape)}, std::nullopt},
        Route{"EscapeInThePathFieldLeavesThePanelOpen",
              {press(Qt::Key_AsciiTilde), press(Qt::Key_Escape), type("da"), press(Qt::Key_Return),
               type("do"), press(Qt::Key_Return), press(Qt::Key_Return)},
              documentsPath}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

// A folder's names are read in the background and may arrive after its path was typed and
// taken: the completions must not open again over the folder list, where they would take the
// next Return. Here Documents is made only once its path is typed, so the listing that names it
// arrives after Return.
TEST_F(RealPanel, CompletionsArrivingLateStayClosedOnceThePathIsTaken)
{
    std::filesystem::remove(documents.path());
    temp.makeFolder("Library/Containers/com.microsoft.Powerpoint/Data/Other");
    const std::string data = documents.parent().path();
    bool shownOverTheList = true;
    const auto driver = during({
        [&] { send(openDialog(), press(Qt::Key_Slash), temp.path().string()); },
        [&] {
            platform::FolderPanelDialog* dialog = openDialog();
            send(dialog,
                 typePathInTemp("Library/Containers/com.microsoft.Powerpoint/Data/Documents"),
                 temp.path().string());
            auto* names = static_cast<QFileSystemModel*>(
                dialog->findChild<QLineEdit*>("pathField")->completer()->model());
            // Data read ("Other" in it), so nothing matches the path typed.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return names->rowCount(names->index(QString::fromStdString(data))) == 1; }));
            std::filesystem::create_directory(documents.path());
            QSignalSpy listed(names, &QFileSystemModel::directoryLoaded);
            send(dialog, press(Qt::Key_Return), temp.path().string());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return listed.contains(QVariantList{QString::fromStdString(data)}); }));
            QCoreApplication::processEvents();
            shownOverTheList =
                dialog->findChild<QLineEdit*>("pathField")->completer()->popup()->isVisible();
        },
        [&] { send(openDialog(), press(Qt::Key_Return), temp.path().string()); },
        [&] { openDialog()->reject(); },
    });
    const auto chosen = choose();
    EXPECT_FALSE(shownOverTheList);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->standardized().path(), documents.path());
}

// The controls in the order Tab reaches them from the folder list, where the focus starts; the
// path field while it is shown.
TEST_F(RealPanel, TabReachesEveryControlInOrder)
{
    std::vector<QString> forward;
    std::vector<QString> backward;
    std::vector<QString> withPathField;
    const auto focusNames = [](int key, int count) {
        std::vector<QString> names{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < count; ++i) {
            QTest::keyClick(openDialog()->windowHandle(), static_cast<Qt::Key>(key));
            names.push_back(QApplication::focusWidget()->objectName());
        }
        return names;
    };
    const auto driver = during({
        [&] { ASSERT_TRUE(QTest::qWaitForWindowActive(openDialog())); },
        [&] { forward = focusNames(Qt::Key_Tab, 5); },
        [&] { backward = focusNames(Qt::Key_Backtab, 5); },
        [&] {
            QTest::keyClick(openDialog()->windowHandle(), Qt::Key_L, Qt::ControlModifier);
            withPathField = focusNames(Qt::Key_Tab, 4);
            openDialog()->reject();
        },
    });
    EXPECT_EQ(choose(), std::nullopt);
    EXPECT_EQ(forward, (std::vector<QString>{"folders", "enclosingFolder", "cancel", "confirm",
                                             "places", "folders"}));
    EXPECT_EQ(backward, (std::vector<QString>{"folders", "places", "confirm", "cancel",
                                              "enclosingFolder", "folders"}));
    EXPECT_EQ(withPathField,
              (std::vector<QString>{"pathField", "cancel", "confirm", "places", "folders"}));
}

// "There is no folder at ..." is about the path as it was typed: it goes once the path changes.
TEST_F(RealPanel, TheNoFolderMessageGoesWhenThePathChanges)
{
    bool shown = false;
    bool shownAfterTyping = true;
    const auto driver = during({
        [&] {
            QWindow* window = openDialog()->windowHandle();
            QTest::keyClick(window, Qt::Key_Slash);
            QTest::keyClicks(QApplication::focusWidget(), "nowhere");
            QTest::keyClick(window, Qt::Key_Return);
            shown = openDialog()->findChild<QLabel*>("refusal")->isVisible();
            QTest::keyClick(window, Qt::Key_Backspace);
            shownAfterTyping = openDialog()->findChild<QLabel*>("refusal")->isVisible();
            openDialog()->reject();
        },
    });
    EXPECT_EQ(choose(), std::nullopt);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(shownAfterTyping);
}

// "/" and "~" open the path field with its completions: the folders in "/" and in the home
// folder, not a lone "/", in a list that leaves the panel's buttons uncovered.
TEST_F(RealPanel, CompletesTheRootAndHomeWithTheirFoldersClearOfTheButtons)
{
    const std::optional<std::string> savedHome =
        std::getenv("HOME") != nullptr ? std::optional<std::string>(std::getenv("HOME"))
                                       : std::nullopt;
    ::setenv("HOME", temp.path().c_str(), 1);
    struct Typed {
        char key;
        QString offered; // a folder the completions must list
    };
    const std::vector<Typed> cases = {{'/', "tmp"}, {'~', "Library"}};
    std::vector<std::string> faults;
    std::vector<std::function<void()>> steps = {
        [&] { ASSERT_TRUE(QTest::qWaitForWindowActive(openDialog())); }};
    for (const Typed& typed : cases) {
        steps.push_back([&faults, typed] {
            const std::string name(1, typed.key);
            platform::FolderPanelDialog* dialog = openDialog();
            QTest::keyClick(dialog->windowHandle(), typed.key);
            QCompleter* completer = dialog->findChild<QLineEdit*>("pathField")->completer();
            QStringList offered;
            const bool listed = QTest::qWaitFor([&] {
                offered.clear();
                for (int row = 0; row < completer->completionModel()->rowCount(); ++row) {
                    offered.push_back(
                        completer->completionModel()->index(row, 0).data().toString());
                }
                return completer->popup()->isVisible() && offered.contains(typed.offered);
            });
            if (!listed) {
                faults.push_back(name + " offers " + offered.join(", ").toStdString());
            }
            const QRect popup = completer->popup()->frameGeometry();
            for (const char* button : {"cancel", "confirm"}) {
                auto* widget = dialog->findChild<QWidget*>(button);
                if (popup.intersects(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()))) {
                    faults.push_back(name + "'s completions cover " + button);
                }
            }
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        });
    }
    steps.push_back([] { openDialog()->reject(); });
    const auto driver = during(std::move(steps));
    EXPECT_EQ(choose(), std::nullopt);
    if (savedHome) {
        ::setenv("HOME", savedHome->c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

// Return presses the confirm button wherever the focus is, Cancel included; Space presses the
// focused button.
TEST_F(RealPanel, TheConfirmButtonIsTheDefaultButton)
{
    QString refusedWith;
    bool cancelIsDefault = true;
    const auto driver = during({
        [&] {
            ASSERT_TRUE(openDialog()->confirmButton()->isDefault());
            auto* cancel = openDialog()->findChild<QPushButton*>("cancel");
            cancel->setFocus();
            QTest::keyClick(openDialog()->windowHandle(), Qt::Key_Return);
            cancelIsDefault = cancel->isDefault();
            auto* refusalText = openDialog()->findChild<QLabel*>("refusal");
            refusedWith = refusalText->isVisible() ? refusalText->text() : QString();
        },
        [&] {
            openDialog()->findChild<QPushButton*>("cancel")->setFocus();
            QTest::keyClick(openDialog()->windowHandle(), Qt::Key_Space);
        },
    });
    EXPECT_EQ(choose(), std::nullopt);
    EXPECT_FALSE(cancelIsDefault);
    // The container, refused: the confirm button was pressed, not Cancel.
    EXPECT_EQ(refusedWith.toStdString(), refusal);
}

QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x1d, 0x54, 0x7d));
    return dark;
}

platform::Rgb rgbOf(const QColor& colour)
{
    return {colour.red(), colour.green(), colour.blue()};
}

// What a screen reader is told and a user sees: names of the lists and the place shown, and a
// refusal readable in light and dark, with the focus back in the list. (The refusal's alert to
// accessibility cannot be seen here: the offscreen platform has no assistive technology, and
// Qt drops accessibility events while none is active.)
TEST_F(RealPanel, NamesItsPartsAndShowsARefusalReadablyInLightAndDark)
{
    const QPalette saved = QApplication::palette();
    for (const QPalette& palette : {QApplication::style()->standardPalette(), darkPalette()}) {
        QApplication::setPalette(palette);
        double contrast = 0;
        QString focusedAfterRefusal;
        const auto driver = during({
            [&] {
                platform::FolderPanelDialog* dialog = openDialog();
                for (const char* name : {"folders", "places", "pathField"}) {
                    EXPECT_FALSE(dialog->findChild<QWidget*>(name)->accessibleName().isEmpty())
                        << name;
                }
                // The container is shown, and highlighted among the places.
                auto* places = dialog->findChild<QListWidget*>("places");
                ASSERT_NE(places->currentItem(), nullptr);
                EXPECT_EQ(places->currentItem()->text(), "com.microsoft.Powerpoint");
                EXPECT_TRUE(places->currentItem()->isSelected());
                dialog->findChild<QWidget*>("enclosingFolder")->setFocus();
                dialog->confirmButton()->click();
                auto* refusalText = dialog->findChild<QLabel*>("refusal");
                ASSERT_TRUE(refusalText->isVisible());
                contrast = platform::contrastRatio(
                    rgbOf(refusalText->palette().color(QPalette::WindowText)),
                    rgbOf(refusalText->palette().color(QPalette::Window)));
                focusedAfterRefusal = dialog->focusWidget()->objectName();
                // Going up to the Data folder's parent highlights no place.
                dialog->openFolder(QString::fromStdString(documents.parent().path()));
                EXPECT_EQ(places->currentItem(), nullptr);
                EXPECT_TRUE(places->selectedItems().isEmpty());
                dialog->reject();
            },
        });
        EXPECT_EQ(choose(), std::nullopt);
        EXPECT_GE(contrast, 4.5);
        EXPECT_EQ(focusedAfterRefusal, "folders");
    }
    QApplication::setPalette(saved);
}

// Focus that can be seen on the folder list with no current row (as the panel opens, after a
// folder opens or a refusal), on the places, the enclosing folder and the buttons: a ring at 3:1
// against what it is drawn on, in light and dark; without the focus (on the next control), none.
TEST_F(RealPanel, EveryControlShowsItsFocus)
{
    struct Control {
        const char* name;
        bool inViewport;
        QPalette::ColorRole background;
    };
    const std::vector<Control> controls = {{"folders", true, QPalette::Base},
                                           {"places", true, QPalette::Base},
                                           {"enclosingFolder", false, QPalette::Window},
                                           {"cancel", false, QPalette::Window},
                                           {"confirm", false, QPalette::Window}};
    const QPalette saved = QApplication::palette();
    for (const QPalette& palette : {QApplication::style()->standardPalette(), darkPalette()}) {
        QApplication::setPalette(palette);
        std::vector<std::string> unseen;
        const auto driver = during({
            [&] { ASSERT_TRUE(QTest::qWaitForWindowActive(openDialog())); },
            [&] {
                auto* folders = openDialog()->findChild<QTreeView*>("folders");
                ASSERT_FALSE(folders->currentIndex().isValid());
                for (std::size_t i = 0; i < controls.size(); ++i) {
                    const Control& control = controls[i];
                    const char* next = controls[(i + 1) % controls.size()].name;
                    auto* widget = openDialog()->findChild<QWidget*>(control.name);
                    QWidget* surface = control.inViewport
                                           ? static_cast<QAbstractScrollArea*>(widget)->viewport()
                                           : widget;
                    widget->setFocus();
                    const QImage focused = surface->grab().toImage();
                    const double contrast =
                        platform::contrastRatio(rgbOf(focused.pixelColor(0, focused.height() / 2)),
                                                rgbOf(widget->palette().color(control.background)));
                    openDialog()->findChild<QWidget*>(next)->setFocus();
                    if (contrast < 3.0 || surface->grab().toImage() == focused) {
                        unseen.push_back(control.name);
                    }
                }
                openDialog()->reject();
            },
        });
        EXPECT_EQ(choose(), std::nullopt);
        EXPECT_EQ(unseen, std::vector<std::string>{});
    }
    QApplication::setPalette(saved);
}

// A long folder name is elided in the middle, and the whole name is its tooltip.
TEST_F(RealPanel, ElidesALongNameInTheMiddle)
{
    const std::string longName = std::string(60, 'a').append("-middle-").append(60, 'z');
    temp.makeFolder(container + "/" + longName);
    const auto driver = during({[&] {
        auto* folders = openDialog()->findChild<QTreeView*>("folders");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return folders->model()->rowCount(folders->rootIndex()) == 3; }));
        const QModelIndex name = folders->model()->match(
            folders->model()->index(0, 0, folders->rootIndex()), Qt::DisplayRole,
            QString::fromStdString(longName), 1, Qt::MatchExactly)[0];
        EXPECT_EQ(folders->textElideMode(), Qt::ElideMiddle);
        EXPECT_EQ(name.data(Qt::ToolTipRole).toString().toStdString(), longName);
        EXPECT_LT(folders->visualRect(name).width(),
                  folders->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
        openDialog()->reject();
    }});
    EXPECT_EQ(choose(), std::nullopt);
}

} // namespace

} // namespace zarpel
