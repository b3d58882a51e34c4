/*
 * Checks how a command's chord is chosen, bound to a widget's actions and answered when keys are
 * pressed. The fixture tests put the five workspace commands over a store kept in a temporary
 * folder and read the chords from the resulting actions, so they send no key presses. The last
 * test shows a window holding two command lists on one host and presses keys, which it does only
 * where the private display helper agrees. Each batch of keys there ends in a window-wide chord,
 * and the counts are read once that chord has run.
 */
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Velmora/Views/KeyboardShortcutCommandList.h"
#include "Velmora/Views/MainWindowKeyboardNavigationCommands.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/WorkspaceShortcutStore.h"
#include "XdotoolKeys.h"

#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// Each constant is a single bit, so cases combine them with `|`: control | shift is 0x60000. In
// the expected chords control becomes Ctrl, option Alt and command Meta, while capsLock and
// function leave no trace.
constexpr quint64 command = 0x100000;
constexpr quint64 option = 0x80000;
constexpr quint64 control = 0x40000;
constexpr quint64 shift = 0x20000;
constexpr quint64 capsLock = 0x10000;
constexpr quint64 function = 0x800000;

// PortableText spells a chord the same way in each locale, which lets the tests compare with fixed
// strings such as "Ctrl+1".
QString text(const QKeySequence& sequence) {
    return sequence.toString(QKeySequence::PortableText);
}

QStringList texts(const QList<QKeySequence>& sequences) {
    QStringList result;
    for (const QKeySequence& sequence : sequences) {
        result.append(text(sequence));
    }
    return result;
}

// GoogleTest builds a new fixture for each test, so chords stored and actions recorded by one test
// do not reach the next.
class KeyboardShortcutCommandListTests : public testing::Test {
protected:
    // Must stay declared above `store`, whose initializer asks it for a path. It is also destroyed
    // after the store, so the folder outlasts the object that uses it.
    QTemporaryDir folder;
    WorkspaceShortcutStore store{
        std::make_shared<UserDefaultsStore>(folder.filePath("preferences.json")),
        QStringLiteral("workspaceShortcuts")};
    std::vector<WorkspaceShortcutAction> ran;

    // The callbacks hold the fixture's `this` and only append their action to `ran`. The tests
    // find actions by position in this order: index 2 is meetings, index 3 is history.
    MainWindowKeyboardNavigationCommands navigationCommands() {
        const auto record = [this](WorkspaceShortcutAction action) {
            return [this, action] {
                ran.push_back(action);
            };
        };
        return {store,
                record(WorkspaceShortcutAction::home),
                record(WorkspaceShortcutAction::audioSources),
                record(WorkspaceShortcutAction::meetings),
                record(WorkspaceShortcutAction::history),
                record(WorkspaceShortcutAction::setup)};
    }
};

struct Resolution {
    std::string name;
    // No value means that the user has set no chord, which must lead to the built-in one.
    std::optional<ModeShortcut> configured;
    QString bound;
};

TEST_F(KeyboardShortcutCommandListTests, ResolvesTheStoredChordOrTheBuiltInOne) {
    // The two blank displays carry the same 4 as the H chord, yet must give Ctrl+1: a chord
    // without a visible display counts as not configured. The last case keeps a chord with no
    // modifiers left, plain "9", rather than falling back.
    const Resolution cases[] = {
        {"nothing configured", std::nullopt, "Ctrl+1"},
        {"configured", ModeShortcut{4, control | shift, "⌃⇧ H"}, "Ctrl+Shift+H"},
        {"command is Super", ModeShortcut{18, command, "⌘ 1"}, "Meta+1"},
        {"space", ModeShortcut{49, option | command, "⌥⌘ Space"}, "Meta+Alt+Space"},
        {"down arrow", ModeShortcut{125, option, "⌥ ↓"}, "Alt+Down"},
        {"empty display", ModeShortcut{4, control, ""}, "Ctrl+1"},
        {"blank display", ModeShortcut{4, control, "   "}, "Ctrl+1"},
        {"only caps lock and function bits", ModeShortcut{25, capsLock | function, "⇪ 9"}, "9"},
    };
    for (const Resolution& resolution : cases) {
        SCOPED_TRACE(resolution.name);
        // Overwrites what the previous case stored, so the cases share one store without affecting
        // each other.
        store.setShortcut(resolution.configured, WorkspaceShortcutAction::home);
        const KeyboardShortcutCommandList<WorkspaceShortcutAction> list(
            navigationCommands().workspaceCommandRegistry(),
            [this](WorkspaceShortcutAction action) { return store.shortcut(action); });
        const QKeySequence bound = list.resolveShortcut(WorkspaceShortcutAction::home);
        EXPECT_FALSE(bound.isEmpty());
        EXPECT_EQ(text(bound), resolution.bound);
    }
}

TEST_F(KeyboardShortcutCommandListTests, TheWorkspaceCommandsAreHiddenAndSpokenByWorkspace) {
    QWidget host;
    const QList<KeyboardShortcutCommandAction*> actions = navigationCommands().body(host);
    // An assertion rather than an expectation, because the loop below indexes five expected pairs
    // and a longer list would read past them.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(host.actions().size(), 5);
    const std::pair<QString, QString> expected[] = {
        {"Navigate to Dictation", "Ctrl+1"}, {"Navigate to Audio Devices", "Ctrl+5"},
        {"Navigate to Meetings", "Ctrl+2"},  {"Navigate to Transcripts", "Ctrl+3"},
        {"Navigate to Setup", "Ctrl+4"},
    };
    for (qsizetype index = 0; index < actions.size(); ++index) {
        EXPECT_EQ(actions[index]->toolTip(), expected[index].first);
        // Hidden commands have no visible text; their spoken name is carried by the tool tip
        // alone.
        EXPECT_EQ(actions[index]->text(), QString());
        EXPECT_EQ(text(actions[index]->shortcut()), expected[index].second);
        EXPECT_EQ(actions[index]->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }
    // Runs the callback directly, so neither a shown window nor focus is needed.
    actions[2]->trigger();
    EXPECT_EQ(ran, std::vector{WorkspaceShortcutAction::meetings});
}

TEST_F(KeyboardShortcutCommandListTests, AChordSavedInTheStoreBindsAtOnce) {
    QWidget host;
    // The actions exist before the store changes, and the same pointers are read afterwards. The
    // chord must therefore reach an action already on the widget, with no event loop run in
    // between.
    const QList<KeyboardShortcutCommandAction*> actions = navigationCommands().body(host);
    store.setShortcut(ModeShortcut{4, control | shift, QStringLiteral("⌃⇧ H")},
                      WorkspaceShortcutAction::history);
    EXPECT_EQ(text(actions[3]->shortcut()), "Ctrl+Shift+H");
    // Clearing the chord brings back the built-in Ctrl+3.
    store.setShortcut(std::nullopt, WorkspaceShortcutAction::history);
    EXPECT_EQ(text(actions[3]->shortcut()), "Ctrl+3");
}

TEST_F(KeyboardShortcutCommandListTests, ABackspaceChordAlsoAnswersToDelete) {
    // The order counts in these comparisons: the given chord comes first and its Delete twin
    // second, with the modifiers kept.
    EXPECT_EQ(texts(KeyboardShortcutCommandAction::boundSequences(
                  fallbackKeyboardShortcut(HistoryShortcutAction::deleteSelected))),
              (QStringList{"Backspace", "Del"}));
    EXPECT_EQ(texts(KeyboardShortcutCommandAction::boundSequences(
                  QKeySequence(Qt::CTRL | Qt::Key_Backspace))),
              (QStringList{"Ctrl+Backspace", "Ctrl+Del"}));
    EXPECT_EQ(
        texts(KeyboardShortcutCommandAction::boundSequences(QKeySequence(Qt::CTRL | Qt::Key_C))),
        (QStringList{"Ctrl+C"}));
}

// The Library's commands and the interface's, titled, on one host.
struct CommandHost {
    QWidget window;
    // Plain focusable widgets: an editor would claim Backspace and Ctrl+C
    // for itself before any command sees them.
    QWidget* inside = nullptr;
    QWidget* outside = nullptr;
    QWidget* host = nullptr;
    // Reading a key that is not there yields 0, so a command that never ran compares equal to 0.
    std::map<QString, int> runs;

    CommandHost() {
        auto* layout = new QVBoxLayout(&window);
        host = new QWidget(&window);
        inside = new QWidget(host);
        inside->setFocusPolicy(Qt::StrongFocus);
        outside = new QWidget(&window);
        outside->setFocusPolicy(Qt::StrongFocus);
        auto* hostLayout = new QVBoxLayout(host);
        hostLayout->addWidget(inside);
        layout->addWidget(host);
        layout->addWidget(outside);

        KeyboardShortcutCommandRegistry<HistoryShortcutAction> library;
        // The callbacks capture `this`, so a CommandHost must stay where it was built and not be
        // copied.
        library.commands = {{HistoryShortcutAction::copySelected,
                             [this] {
                                 ++runs["copy"];
                             }},
                            {HistoryShortcutAction::deleteSelected,
                             [this] {
                                 ++runs["delete"];
                             }},
                            {HistoryShortcutAction::focusSearch, [this] {
                                 ++runs["search"];
                             }}};
        library.accessibilityLabel = [](HistoryShortcutAction action) {
            return toRawValue(action);
        };
        library.isHidden = true;
        // The list is a temporary that ends with this statement, while its actions stay on the
        // host. Returning no chord selects the built-in ones.
        KeyboardShortcutCommandList<HistoryShortcutAction>(library, [](HistoryShortcutAction) {
            return std::nullopt;
        }).body(*host);

        KeyboardShortcutCommandRegistry<InterfaceShortcutAction> interface;
        interface.commands = {{InterfaceShortcutAction::copyLatestTranscription, [this] {
                                   ++runs["copyLatest"];
                               }}};
        interface.accessibilityLabel = [](InterfaceShortcutAction action) {
            return toRawValue(action);
        };
        // Uses the same host as the Library's list, so both copy commands answer to Ctrl+C in one
        // scope.
        KeyboardShortcutCommandList<InterfaceShortcutAction>(
            interface, [](InterfaceShortcutAction) { return std::nullopt; })
            .body(*host);
    }

    // Activation is only a request to the window system, so focus is set after the window has
    // become active. False means that one of the two waits ran out.
    bool showAndFocus(QWidget& field) {
        window.show();
        window.activateWindow();
        if (!runEventLoopUntil([&] { return window.isActiveWindow(); })) {
            return false;
        }
        field.setFocus();
        return runEventLoopUntil([&] { return field.hasFocus(); });
    }
};

TEST(KeyboardShortcutCommandListKeys, ChordsAnswerInsideTheirHostOnlyAndClashesRunNothing) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.KeyboardShortcutCommands"));
    CommandHost commands;
    // A chord of the whole window, pressed last to know the presses before
    // it have been handled.
    int windowRuns = 0;
    auto* windowCommand =
        new KeyboardShortcutCommandAction([] { return QKeySequence(Qt::CTRL | Qt::Key_G); },
                                          [&windowRuns] { ++windowRuns; }, &commands.window);
    // Widens the scope from the host to the window, so Ctrl+G still answers when focus moves to
    // `outside`.
    windowCommand->setShortcutContext(Qt::WindowShortcut);
    commands.window.addAction(windowCommand);
    ASSERT_TRUE(commands.showAndFocus(*commands.inside));

    ASSERT_TRUE(test::pressKeys({"ctrl+f", "BackSpace", "Delete", "ctrl+g"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return windowRuns == 1; }));
    EXPECT_EQ(commands.runs["search"], 1);
    // One run for Backspace and one for Delete.
    EXPECT_EQ(commands.runs["delete"], 2);

    // The Library's Ctrl+C and the interface's: neither runs, and the clash
    // is reported once.
    ASSERT_TRUE(test::pressKeys({"ctrl+c", "ctrl+c", "ctrl+g"}));
    // `windowRuns` is never reset, so the batches wait for 1, 2 and 3 in turn.
    ASSERT_TRUE(runEventLoopUntil([&] { return windowRuns == 2; }));
    EXPECT_EQ(commands.runs["copy"], 0);
    EXPECT_EQ(commands.runs["copyLatest"], 0);
    EXPECT_EQ(log.messages().size(), 1);

    // Outside the host its chords are not there.
    ASSERT_TRUE(commands.showAndFocus(*commands.outside));
    ASSERT_TRUE(test::pressKeys({"ctrl+f", "ctrl+g"}));
    ASSERT_TRUE(runEventLoopUntil([&] { return windowRuns == 3; }));
    // Still the single run from the first batch.
    EXPECT_EQ(commands.runs["search"], 1);
}

} // namespace
} // namespace velmora
