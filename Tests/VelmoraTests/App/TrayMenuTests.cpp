/*
 * Checks the wording of the tray menu's dictation toggle and that its actions reach their
 * handlers. The fixture builds the menu on real stores in a temporary folder and counts handler
 * calls; the tests pass a recording state and chord to update() and read the result back from the
 * actions.
 */
#include "Velmora/App/TrayMenu.h"
#include "Velmora/App/VelmoraApp.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/InterfaceShortcutStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Updates/UpdateManager.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace trayMenuTests {

class TrayMenuTest : public testing::Test {
protected:
    // Searches by object name, not by visible text, and returns null when no action has that name.
    QAction* action(const char* name) const {
        return menu.menu().findChild<QAction*>(QString::fromLatin1(name));
    }

    // The order matters: defaults writes under folder, commands takes store and updates, and menu
    // takes commands.
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("shortcuts.json"));
    InterfaceShortcutStore store{defaults, QStringLiteral("interfaceShortcuts")};
    BootTimeClock updatesClock;
    UpdateManager updates{updatesClock, defaults};
    VelmoraApp commands{store, updates, VelmoraApp::Handlers{}};
    int opened = 0;
    int toggled = 0;
    TrayMenu menu{commands, TrayMenu::Handlers{.openApp = [this] { ++opened; },
                                               .toggleDictation =
                                                   [this] {
                                                       ++toggled;
                                                   }}};
};

TEST_F(TrayMenuTest, TheToggleSaysWhatItWouldDoWithTheChord) {
    // The tab separates the label from the chord that a menu shows at its right edge; an empty
    // chord leaves the tab out too. Paused still counts as a dictation to stop, while processing
    // and error offer a new start.
    const std::tuple<RecordingState, QString, QString> cases[] = {
        {RecordingState::idle(), "Alt+Space", "Start Dictation\tAlt+Space"},
        {RecordingState::recording(), "Alt+Space", "Stop Dictation\tAlt+Space"},
        {RecordingState::paused(), "Right Alt", "Stop Dictation\tRight Alt"},
        {RecordingState::processing(), "", "Start Dictation"},
        {RecordingState::error(RecordingFailure::startFailed(QStringLiteral("no device"))),
         "Alt+Space", "Start Dictation\tAlt+Space"},
    };
    for (const auto& [state, chord, title] : cases) {
        SCOPED_TRACE(title.toStdString());
        menu.update(state, chord);
        EXPECT_EQ(action("toggleDictationAction")->text(), title);
    }
}

TEST_F(TrayMenuTest, ItsActionsReachTheirHandlers) {
    action("openAppAction")->trigger();
    action("toggleDictationAction")->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(toggled, 1);
    // Only their presence is checked, because commands was given no handlers for them.
    EXPECT_NE(action("quitAction"), nullptr);
    EXPECT_NE(action("openSettingsAction"), nullptr);
}

} // namespace trayMenuTests
} // namespace velmora
