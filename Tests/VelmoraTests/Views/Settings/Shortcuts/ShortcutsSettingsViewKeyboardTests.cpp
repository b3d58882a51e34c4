/*
 * Sends real X11 key events to the shortcuts page and checks what it records, what the global
 * hotkey does meanwhile and where the keys go afterwards. PageWindow shows the page under a
 * focused button that reveals leaked keys. HotkeyShell runs the global hotkey on the same settings
 * store, so a chord recorded in the page reaches the hotkey through the store's change signal.
 * Keys go to whatever has the focus, so a test waits for focus before it presses anything, and
 * then for the page to disarm before it reads the result.
 */
#include "Services/PrivateDisplayRerun.h"
#include "ShortcutsPageFixture.h"
#include "Support/EventLoopWait.h"
#include "Support/X11TestWindows.h"
#include "Velmora/Platform/X11ShortcutCaptureMonitors.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/PreferencesChangeDetector.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureState.h"
#include "VelmoraCoreTests/Platform/GlobalHotkeyStack.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"
#include "Views/XdotoolKeys.h"

#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

// After gtest: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <tuple>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using Keys = AppPreferencesKeys;

QString displayName() {
    return qEnvironmentVariable("DISPLAY");
}

// With --sync the tool waits until the window is really active, so success means that keys sent
// next will reach it. A failed start, a timeout of ten seconds or a non-zero exit code all give
// false.
bool activate(unsigned long window) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"),
                                              QStringLiteral("--sync"), QString::number(window)});
    return xdotool.waitForFinished(10'000) && xdotool.exitCode() == 0;
}

// The page in a window of its own, under a button that has the keyboard
// focus and counts its presses, with the real X11 capture monitors.
class PageWindow {
public:
    explicit PageWindow(test::ShortcutsPageFixture& fixture) {
        auto* column = new QVBoxLayout(&window);
        probe = new QPushButton(QStringLiteral("Probe"));
        QObject::connect(probe, &QPushButton::clicked, [this] { ++probePresses; });
        column->addWidget(probe);
        // The smart pointer lets go here because the layout makes the page a child of the window,
        // which then deletes it. Keeping both owners would delete it twice.
        page = fixture.makePage(X11ShortcutCaptureMonitors::operations()).release();
        column->addWidget(page);
        window.resize(640, 480);
    }

    bool showFocused() {
        window.show();
        // The window has to be on screen before the window manager can activate it, and active
        // before its button can hold the keyboard focus, hence the order of the three steps.
        if (!runEventLoopUntil([&] { return window.windowHandle()->isExposed(); }, 10s) ||
            !activate(window.winId())) {
            return false;
        }
        probe->setFocus();
        return runEventLoopUntil([&] { return window.isActiveWindow() && probe->hasFocus(); }, 10s);
    }

    QWidget window;
    QPushButton* probe = nullptr;
    ShortcutsSettingsView* page = nullptr;
    int probePresses = 0;
};

class ShortcutsSettingsViewKeyboardTest : public testing::Test {
protected:
    // The flag is shared by the whole process. A test that stops while the page is armed would
    // otherwise leave it set for the next one.
    void TearDown() override { ShortcutCaptureState::setCapturing(false); }

    // Gathers key code, modifiers and display text, so one comparison catches a chord that was
    // stored only in part. The text is empty when none was ever stored.
    static std::tuple<qint64, qint64, std::optional<QString>>
    hotkey(const UserDefaultsStore& defaults) {
        return {defaults.integer(Keys::hotkeyKeyCode), defaults.integer(Keys::hotkeyModifiers),
                defaults.string(QString(ShortcutsSettingsView::hotkeyDisplayKey))};
    }

    const test::DesignSystemScope design;
};

// The program's global hotkey on the display, re-applied the way the
// application delegate does it: once the writes of a turn are done, when a
// watched setting really changed. Each re-application notes the recording
// hotkey it saw.
class HotkeyShell {
public:
    HotkeyShell() : stack(displayName()) {
        QObject::connect(
            &stack.defaults(), &UserDefaultsStore::valueChanged, &context,
            [this] {
                // Each write queues a call of its own, but the first call to run already sees all
                // writes of that turn, and the later ones find nothing changed. Going from 15 with
                // 524288 to 2 with 786432 therefore notes just {2, 786432}.
                if (!detector.changedKeys().isEmpty()) {
                    reapplied.append({stack.defaults().integer(Keys::hotkeyKeyCode),
                                      stack.defaults().integer(Keys::hotkeyModifiers)});
                    stack.service().refreshShortcutRoutingCoordinator();
                }
            },
            Qt::QueuedConnection);
    }

    // The stack's settings, for the page to write to.
    std::shared_ptr<UserDefaultsStore> defaults() {
        // The stack owns the store, so the pointer gets a deleter that does nothing. It must not
        // be used once the stack is gone.
        return std::shared_ptr<UserDefaultsStore>(&stack.defaults(), [](UserDefaultsStore*) {});
    }

    test::GlobalHotkeyStack stack;
    PreferencesChangeDetector detector{PreferencesChangeDetector::applicationWatchedKeys(),
                                       defaults()};
    // Receiver of the queued connection. Destroying it drops the connection and the calls still
    // waiting, and it goes before the detector and stack those calls use.
    QObject context;
    QList<std::pair<qint64, qint64>> reapplied;
};

// Presses and releases the key of the keysym alone (xdotool would press
// a modifier with some keys).
bool tapKeysym(KeySym keysym) {
    Display* display = XOpenDisplay(displayName().toLocal8Bit().constData());
    if (display == nullptr) {
        return false;
    }
    // The result is 0 when no key of the current layout produces the keysym, and then nothing is
    // sent.
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    const bool sent = keycode != 0 && XTestFakeKeyEvent(display, keycode, True, CurrentTime) &&
                      XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    // Waits until the server has handled both events, so the tap is complete before the connection
    // closes.
    XSync(display, False);
    XCloseDisplay(display);
    return sent;
}

// A client window of another program, given the keyboard focus.
unsigned long focusAnotherClient(const dantrel::test::X11TestWindows& windows) {
    const unsigned long window =
        windows.map({"rival", "Rival", std::nullopt, dantrel::test::X11TestWindows::Type::normal,
                     false, std::nullopt, "Rival"});
    return activate(window) ? window : 0;
}

TEST_F(ShortcutsSettingsViewKeyboardTest, RealKeysRecordChordsModifierKeysAndMoveActionChords) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    test::ShortcutsPageFixture fixture;
    PageWindow shown(fixture);
    ASSERT_TRUE(shown.showFocused());
    ShortcutsSettingsView& page = *shown.page;

    // Arms the page. Its capture target becomes empty once a chord has been recorded, which is
    // what each wait in these tests looks for.
    page.toggleGlobalCapture();
    ASSERT_TRUE(test::pressKeys({QStringLiteral("ctrl+alt+d")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    // The modifiers are a sum of bits: 786432 is 524288 for Alt, seen alone in the Alt+Space test,
    // plus 262144 for Control.
    EXPECT_EQ(hotkey(*fixture.defaults), std::tuple(2, 786432, std::optional<QString>("⌃⌥ D")));

    page.toggleGlobalCapture();
    // A modifier pressed and released with no other key counts as a hotkey of its own. Its 1048576
    // is the 0x100000 of the Super+1 chord below.
    ASSERT_TRUE(tapKeysym(XK_Super_R));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    EXPECT_EQ(hotkey(*fixture.defaults),
              std::tuple(54, 1048576, std::optional<QString>("Right Command")));

    page.toggleWorkspaceCapture(WorkspaceShortcutAction::home);
    ASSERT_TRUE(test::pressKeys({QStringLiteral("super+1")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    // Records the same chord for a second action. It moves there and the first action loses it, so
    // one chord never starts two actions.
    page.toggleWorkspaceCapture(WorkspaceShortcutAction::meetings);
    ASSERT_TRUE(test::pressKeys({QStringLiteral("super+1")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    EXPECT_EQ(fixture.workspaceShortcuts.shortcut(WorkspaceShortcutAction::home), std::nullopt);
    EXPECT_EQ(fixture.workspaceShortcuts.shortcut(WorkspaceShortcutAction::meetings),
              (ModeShortcut{18, 0x100000, "⌘ 1"}));

    // None of those keys reached the focused button, and a key after the
    // recording does.
    ASSERT_TRUE(test::pressKeys({QStringLiteral("space")}));
    // The count is over the whole test, so exactly 1 proves both that this Space arrived and that
    // no earlier key did.
    EXPECT_TRUE(runEventLoopUntil([&] { return shown.probePresses == 1; }, 5s));
}

TEST_F(ShortcutsSettingsViewKeyboardTest, WhileArmedTheHotkeyStartsNothingAndTheNewChordRecords) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    HotkeyShell shell;
    shell.stack.defaults().setInteger(Keys::hotkeyKeyCode, 15);
    shell.stack.defaults().setInteger(Keys::hotkeyModifiers, 786432);
    // Lets the calls queued by the two writes run before the hotkey is installed.
    test::GlobalHotkeyStack::settle();
    shell.stack.service().setupGlobalHotkey();
    ASSERT_TRUE(shell.stack.service().hotkeyEventTapCoordinator().hasInstallation());
    test::ShortcutsPageFixture fixture(shell.defaults());
    PageWindow shown(fixture);
    ASSERT_TRUE(shown.showFocused());
    ShortcutsSettingsView& page = *shown.page;
    // Checks that nothing happens need time in which it could. The condition is never true, so the
    // loop runs for the full 300 ms.
    const auto quiet = [&] {
        test::GlobalHotkeyStack::settle();
        runEventLoopUntil([] { return false; }, 300ms);
    };

    // The current hotkey is recorded, not acted on.
    page.toggleGlobalCapture();
    ASSERT_TRUE(test::pressKeys({QStringLiteral("ctrl+alt+r")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    EXPECT_EQ(hotkey(shell.stack.defaults()),
              std::tuple(15, 786432, std::optional<QString>("⌃⌥ R")));

    // openbox keeps Alt+Space for its window menu; the chord still records
    // and its Space presses no button.
    page.toggleGlobalCapture();
    ASSERT_TRUE(test::pressKeys({QStringLiteral("alt+space")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    EXPECT_EQ(hotkey(shell.stack.defaults()),
              std::tuple(49, 524288, std::optional<QString>("⌥ Space")));
    // Closes the window menu, if openbox opened it.
    ASSERT_TRUE(test::pressKeys({QStringLiteral("Escape")}));
    quiet();
    EXPECT_EQ(shell.stack.calls, QStringList());
    EXPECT_EQ(shown.probePresses, 0);

    // The window menu may have taken the focus, so it is fetched back before the next recording.
    ASSERT_TRUE(shown.showFocused());
    page.toggleGlobalCapture();
    ASSERT_TRUE(test::pressKeys({QStringLiteral("ctrl+alt+d")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !page.captureTarget(); }, 5s));
    // Recording only writes the settings, and the hotkey follows in a later turn. The test has to
    // wait for that, or the last key press could meet the old hotkey.
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            return shell.reapplied.endsWith(std::pair<qint64, qint64>{2, 786432});
        },
        5s));
    quiet();
    EXPECT_EQ(shell.stack.calls, QStringList());
    EXPECT_EQ(shown.probePresses, 0);

    const dantrel::test::X11TestWindows windows(displayName());
    // With the focus in a foreign window, the page cannot be what receives the chord, so a call
    // noted below comes from the global hotkey.
    ASSERT_NE(focusAnotherClient(windows), 0u);
    ASSERT_TRUE(test::pressKeys({QStringLiteral("ctrl+alt+d")}));
    EXPECT_TRUE(runEventLoopUntil([&] { return !shell.stack.calls.isEmpty(); }, 5s));
}

TEST_F(ShortcutsSettingsViewKeyboardTest, AChordIsGrabbedOnlyWhenWhollyWritten) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    // Another program holds Alt+D: a key code written before its modifiers
    // would make the hotkey Alt+D for a moment.
    Display* rival = XOpenDisplay(displayName().toLocal8Bit().constData());
    ASSERT_NE(rival, nullptr);
    // A failed ASSERT returns early, and the guard still closes the connection then, which also
    // releases its grab.
    const auto closeRival = qScopeGuard([rival] { XCloseDisplay(rival); });
    // X11 lets only one client grab a given key with given modifiers, so a later attempt to take
    // Alt+D fails. Control+Alt+D is a different combination and stays free.
    XGrabKey(rival, XKeysymToKeycode(rival, XK_d), Mod1Mask, DefaultRootWindow(rival), True,
             GrabModeAsync, GrabModeAsync);
    // Makes sure the server holds the grab before the hotkey under test is set up.
    XSync(rival, False);

    HotkeyShell shell;
    shell.stack.defaults().setInteger(Keys::hotkeyKeyCode, 15);
    // Starts from Alt+R, so the new chord changes both values. Key code 2 with the old 524288
    // would be exactly the Alt+D that is taken.
    shell.stack.defaults().setInteger(Keys::hotkeyModifiers, 524288);
    test::GlobalHotkeyStack::settle();
    // Forgets re-applications caused by the setup above, so the list below holds only those of the
    // recording.
    shell.reapplied.clear();
    shell.stack.service().setupGlobalHotkey();
    ASSERT_TRUE(shell.stack.service().hotkeyEventTapCoordinator().hasInstallation());
    test::ShortcutsPageFixture fixture(shell.defaults());
    PageWindow shown(fixture);
    ASSERT_TRUE(shown.showFocused());

    shown.page->toggleGlobalCapture();
    ASSERT_TRUE(test::pressKeys({QStringLiteral("ctrl+alt+d")}));
    ASSERT_TRUE(runEventLoopUntil([&] { return !shown.page->captureTarget(); }, 5s));
    ASSERT_TRUE(runEventLoopUntil([&] { return !shell.reapplied.isEmpty(); }, 5s));
    test::GlobalHotkeyStack::settle();
    // The whole list is compared, so even a brief {2, 524288} before the final pair would fail.
    EXPECT_EQ(shell.reapplied, (QList<std::pair<qint64, qint64>>{{2, 786432}}));
    // Gives anything timed on the stack's clock the chance to run before the checks that the
    // hotkey is still installed and no notification was raised.
    shell.stack.clock().advance(30s);
    EXPECT_TRUE(shell.stack.service().hotkeyEventTapCoordinator().hasInstallation());
    EXPECT_EQ(shell.stack.notifications, QStringList());
}

TEST_F(ShortcutsSettingsViewKeyboardTest, LeavingThePageWhileArmedGivesTheHotkeyBack) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    HotkeyShell shell;
    shell.stack.defaults().setInteger(Keys::hotkeyKeyCode, 15);
    shell.stack.defaults().setInteger(Keys::hotkeyModifiers, 786432);
    test::GlobalHotkeyStack::settle();
    shell.stack.service().setupGlobalHotkey();
    ASSERT_TRUE(shell.stack.service().hotkeyEventTapCoordinator().hasInstallation());
    test::ShortcutsPageFixture fixture(shell.defaults());
    PageWindow shown(fixture);
    ASSERT_TRUE(shown.showFocused());

    shown.page->toggleGlobalCapture();
    EXPECT_TRUE(ShortcutCaptureState::isCapturing());
    // Nothing runs between hiding and the checks, so the page must disarm while it is being
    // hidden. A flag left set would keep the hotkey silent.
    shown.window.hide();
    EXPECT_FALSE(ShortcutCaptureState::isCapturing());
    EXPECT_EQ(shown.page->captureTarget(), std::nullopt);

    const dantrel::test::X11TestWindows windows(displayName());
    ASSERT_NE(focusAnotherClient(windows), 0u);
    ASSERT_TRUE(test::pressKeys({QStringLiteral("ctrl+alt+r")}));
    EXPECT_TRUE(runEventLoopUntil([&] { return !shell.stack.calls.isEmpty(); }, 5s));
    // Only the code and modifiers were written at the start, so an empty display text shows that
    // the abandoned capture recorded nothing.
    EXPECT_EQ(hotkey(shell.stack.defaults()), std::tuple(15, 786432, std::optional<QString>()));
}

} // namespace
} // namespace velmora
