/*
 * Checks the application menu that VelmoraApp makes: its items, how the update item follows the
 * update manager, and how the settings chord follows the shortcut store. Two tests hold a window
 * menu and a tray menu at once, change the manager or the store, and read the actions back to show
 * that menus already made are kept current. The last test presses real keys in a shown window,
 * where events arrive later, so it waits in the event loop after each batch.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Velmora/App/VelmoraApp.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"
#include "Views/XdotoolKeys.h"

#include <QAction>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// Bits of a stored shortcut's modifier mask, joined with |: 0x40000 | 0x20000 is 0x60000, which
// the menu binds as Ctrl+Shift.
constexpr quint64 control = 0x40000;
constexpr quint64 shift = 0x20000;

// PortableText does not vary with platform or language, so the expected strings can be fixed. An
// action without a shortcut gives an empty string.
QString chord(const QAction* action) {
    return action->shortcut().toString(QKeySequence::PortableText);
}

// Checks nothing: the menu only needs to see whether a check is possible.
struct IdleController final : UpdaterController {
    // Counted so that a test can tell a triggered action got as far as the controller.
    void checkForUpdates(QObject*) override { ++checks; }
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
    int checks = 0;
};

// The key is the same for each bundle, so the feed address alone decides whether updates can be
// checked.
UpdateBundle bundleWithFeed(const QString& feed) {
    return UpdateBundle(
        QJsonObject{{"DantrelUpdateFeedURL", feed}, {"DantrelUpdatePublicEDKey", "a-release-key"}});
}

class VelmoraAppTest : public testing::Test {
protected:
    // Takes the menu as an argument because every menu made by the app uses the same object names.
    QAction* find(QMenu& menu, const char* name) {
        return menu.findChild<QAction*>(QString::fromLatin1(name));
    }

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("preferences.json"));
    InterfaceShortcutStore store{defaults, QStringLiteral("interfaceShortcuts")};
    // Does not own the controller: the update manager receives it. Null until the manager asks for
    // one, and to be read only while the manager still holds it.
    IdleController* controller = nullptr;
    BootTimeClock clock;
    UpdateManager updates{clock, defaults,
                          UpdateManager::Environment{
                              .mainBundle = [] { return UpdateBundle(); },
                              .makeController =
                                  [this](const UpdateBundle&) {
                                      auto made = std::make_unique<IdleController>();
                                      // The raw pointer has to be taken before the return moves
                                      // ownership out of made.
                                      controller = made.get();
                                      return made;
                                  },
                              .now = {},
                          }};
    int settingsOpened = 0;
    int quits = 0;
    // Takes store and updates, so it must be declared after both.
    VelmoraApp app{store, updates,
                   VelmoraApp::Handlers{.openSettings = [this] { ++settingsOpened; },
                                        .quit =
                                            [this] {
                                                ++quits;
                                            }}};
};

TEST_F(VelmoraAppTest, TheApplicationMenuHoldsUpdatesSettingsAndQuit) {
    const std::unique_ptr<QMenu> menu = app.makeApplicationMenu(Qt::WindowShortcut);
    EXPECT_EQ(menu->title(), QStringLiteral("Dantrel"));
    QStringList titles;
    for (const QAction* action : menu->actions()) {
        // A separator has no text of its own, so a dash marks its place in the list.
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    // The two endings differ: three full stops for updates, the single ellipsis character for
    // settings.
    EXPECT_EQ(titles,
              (QStringList{"Check for Updates...", QStringLiteral("Settings\u2026"), "-", "Quit"}));

    QAction* updatesItem = find(*menu, "checkForUpdatesAction");
    ASSERT_NE(updatesItem, nullptr);
    EXPECT_TRUE(updatesItem->shortcut().isEmpty());
    // Nothing has initialized the update manager yet, so no check is possible.
    EXPECT_FALSE(updatesItem->isEnabled());

    QAction* settings = find(*menu, "openSettingsAction");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->toolTip(), QStringLiteral("Open app settings"));
    // The store holds no chord at this point, so this is the built-in one.
    EXPECT_EQ(chord(settings), QStringLiteral("Ctrl+,"));
    // The context passed to makeApplicationMenu ends up on the action.
    EXPECT_EQ(settings->shortcutContext(), Qt::WindowShortcut);
    settings->trigger();
    EXPECT_EQ(settingsOpened, 1);

    find(*menu, "quitAction")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(VelmoraAppTest, CheckForUpdatesFollowsTheUpdateManagerInEveryMenu) {
    const std::unique_ptr<QMenu> windowMenu = app.makeApplicationMenu(Qt::WindowShortcut);
    const std::unique_ptr<QMenu> trayMenu = app.makeApplicationMenu(Qt::WidgetShortcut);
    QAction* inWindow = find(*windowMenu, "checkForUpdatesAction");
    QAction* inTray = find(*trayMenu, "checkForUpdatesAction");

    // A feed that is not HTTPS is turned down: the item stays disabled and the manager keeps the
    // reason as a warning.
    updates.initialize(bundleWithFeed(QStringLiteral("http://x")));
    EXPECT_FALSE(inWindow->isEnabled());
    EXPECT_EQ(updates.configurationWarning(),
              QStringLiteral("DantrelUpdateFeedURL must be HTTPS."));

    // Initializing the same manager again with a valid feed enables the item in both menus,
    // although they were made earlier.
    updates.initialize(bundleWithFeed(QStringLiteral("https://x/f")));
    EXPECT_TRUE(inWindow->isEnabled());
    EXPECT_TRUE(inTray->isEnabled());

    inTray->trigger();
    // Guards the read below: the pointer is set only if the manager really built a controller.
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->checks, 1);
    EXPECT_TRUE(updates.lastCheckDate().has_value());

    // A bundle without a feed takes the possibility away again, so enabling is not a one-way step.
    updates.initialize(UpdateBundle());
    EXPECT_FALSE(inWindow->isEnabled());
    EXPECT_FALSE(inTray->isEnabled());
}

TEST_F(VelmoraAppTest, TheSettingsChordFollowsTheInterfaceStoreAtOnce) {
    const std::unique_ptr<QMenu> windowMenu = app.makeApplicationMenu(Qt::WindowShortcut);
    const std::unique_ptr<QMenu> trayMenu = app.makeApplicationMenu(Qt::WidgetShortcut);
    QAction* inWindow = find(*windowMenu, "openSettingsAction");
    QAction* inTray = find(*trayMenu, "openSettingsAction");

    struct Step {
        const char* name;
        std::optional<ModeShortcut> stored;
        QString bound;
    };
    // The rows run in sequence on one store, so each starts from the state the row before left.
    // The third has a key code but an empty label and falls back to the built-in chord, which
    // shows that the key is read from the label and not from the number. The fourth shows that a
    // usable chord takes over again after that fallback.
    const Step steps[] = {
        {"a new chord", ModeShortcut{4, control | shift, QStringLiteral("⌃⇧ H")}, "Ctrl+Shift+H"},
        {"cleared", std::nullopt, "Ctrl+,"},
        {"a label that names no key", ModeShortcut{4, control, QString()}, "Ctrl+,"},
        {"another chord", ModeShortcut{2, control, QStringLiteral("⌃ D")}, "Ctrl+D"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        store.setShortcut(step.stored, InterfaceShortcutAction::openSettings);
        // The event loop does not turn between storing and reading, so both menus must be updated
        // within the setShortcut() call itself.
        EXPECT_EQ(chord(inWindow), step.bound);
        EXPECT_EQ(chord(inTray), step.bound);
    }
}

TEST(VelmoraAppKeys, TheMenuBarsSettingsChordAnswersInItsWindow) {
    // Where this returns false the test ends at once, so the window is shown and keys are pressed
    // only when it returned true.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    QTemporaryDir folder;
    const auto defaults = std::make_shared<UserDefaultsStore>(folder.filePath("preferences.json"));
    InterfaceShortcutStore store(defaults, QStringLiteral("interfaceShortcuts"));
    BootTimeClock clock;
    UpdateManager updates(clock, defaults,
                          UpdateManager::Environment{.mainBundle = [] { return UpdateBundle(); },
                                                     .makeController = {},
                                                     .now = {}});
    int settingsOpened = 0;
    int quits = 0;
    const VelmoraApp app(store, updates,
                         VelmoraApp::Handlers{.openSettings = [&] { ++settingsOpened; },
                                              .quit =
                                                  [&] {
                                                      ++quits;
                                                  }});

    QMainWindow window;
    // The menu bar is passed as the parent and will delete the menu, so release() keeps the
    // unique_ptr from deleting it as well.
    window.menuBar()->addMenu(
        app.makeApplicationMenu(Qt::WindowShortcut, window.menuBar()).release());
    // A plain focusable widget: an editor would claim some chords itself.
    auto* field = new QWidget(&window);
    field->setFocusPolicy(Qt::StrongFocus);
    window.setCentralWidget(field);
    window.show();
    window.activateWindow();
    // Activation comes from the window system some time after the request. A window shortcut
    // answers only in the active window, so pressing keys earlier could lose them.
    ASSERT_TRUE(runEventLoopUntil([&] { return window.isActiveWindow(); }));
    field->setFocus();
    ASSERT_TRUE(runEventLoopUntil([&] { return field->hasFocus(); }));

    ASSERT_TRUE(test::pressKeys({"ctrl+comma"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return settingsOpened == 1; }));

    // A new chord binds at once; the built-in one no longer opens the
    // settings (Ctrl+Q, pressed last, shows the presses before it were
    // handled).
    store.setShortcut(ModeShortcut{4, control | shift, QStringLiteral("⌃⇧ H")},
                      InterfaceShortcutAction::openSettings);
    ASSERT_TRUE(test::pressKeys({"ctrl+comma", "ctrl+shift+h", "ctrl+q"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return quits == 1; }));
    // One opening from before plus one for Ctrl+Shift+H. If the built-in chord still worked, the
    // count would be 3.
    EXPECT_EQ(settingsOpened, 2);

    // Cleared: Ctrl+comma again.
    store.setShortcut(std::nullopt, InterfaceShortcutAction::openSettings);
    ASSERT_TRUE(test::pressKeys({"ctrl+shift+h", "ctrl+comma", "ctrl+q"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return quits == 2; }));
    // The roles are swapped now: Ctrl+Shift+H adds nothing and Ctrl+comma adds one, taking 2 to 3.
    EXPECT_EQ(settingsOpened, 3);
}

} // namespace
} // namespace velmora
