// A dictation's delivery into a native Wayland window as the program makes
// it: the insertion service over the data-control clipboard and the
// keystroke roads, with the focused window a native one.
#include "HeadlessSwayTest.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/Wayland/OtherClipboardOwner.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Desktop/LinuxAccessibilityContextSystem.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"
#include "VelmoraCore/Platform/Wayland/WaylandDataControlPasteboard.h"
#include "VelmoraCore/Platform/Wayland/WaylandVirtualKeyboardRoad.h"
#include "VelmoraCore/Platform/X11/X11KeystrokeRoad.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/Insertion/KeystrokeRoadChooser.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace dantrel::test {
namespace WaylandDeliveryTests {

using namespace std::chrono_literals;
using velmora::KeystrokeRoad;
using velmora::KeystrokeRoadChooser;
using velmora::KeystrokeRoadKind;
using velmora::TextInsertionMethod;
using velmora::TextInsertionOutcome;
using velmora::TextInsertionService;
using velmora::TextInsertionTargetSnapshot;
using velmora::UserDefaultsStore;
using velmora::WaylandDataControlPasteboard;
using velmora::WaylandVirtualKeyboardRoad;
using velmora::X11KeystrokeRoad;

// The program's delivery pieces on the suite's sway, as a Wayland session
// builds them, with a native window in front.
class Delivery {
public:
    // The clipboard and the virtual keyboard share one connection, so the compositor handles the
    // new selection and the keys after it in the order they were sent.
    explicit Delivery(const std::shared_ptr<velmora::WaylandConnection>& connection)
        : pasteboard(std::make_shared<WaylandDataControlPasteboard>(connection, waylandTestLog())) {
        // Ties the insertion service to the real clipboard, the two keystroke roads and the X11
        // target windows; only one of these operations is replaced below.
        TextInsertionService::Operations operations = TextInsertionService::operationsFor(
            pasteboard,
            std::make_shared<KeystrokeRoadChooser>(std::vector<std::shared_ptr<KeystrokeRoad>>{
                std::make_shared<X11KeystrokeRoad>(),
                std::make_shared<WaylandVirtualKeyboardRoad>(connection, clock, waylandTestLog())}),
            std::make_shared<velmora::X11TargetWindows>());
        // Fixes the answer to "no X11 window", so the choice of road does not hang on whichever X
        // server the test machine runs. The X11 road stands first in the list, yet the Wayland one
        // has to be chosen.
        operations.focusedWindowIsX11 = [] {
            return false;
        };
        // The preferences live in a temporary folder, so a run neither reads nor changes the
        // settings of the user who runs the tests.
        service = std::make_unique<TextInsertionService>(
            std::move(operations), clock,
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json"))));
    }

    // Delivers text into the application named appId and lets the paste
    // delay pass; the outcome once a paste settled (a copy has none).
    std::optional<TextInsertionOutcome> deliver(const QString& text, const QString& appId,
                                                bool autoPaste = true) {
        // The same snapshot serves as original and current target, which means that the window in
        // front has not changed since the dictation began.
        const TextInsertionTargetSnapshot target{std::nullopt, appId, appId};
        return deliver(text, target, target, autoPaste);
    }

    // Delivers text meant for original while current is in front.
    std::optional<TextInsertionOutcome> deliver(const QString& text,
                                                const TextInsertionTargetSnapshot& original,
                                                const TextInsertionTargetSnapshot& current,
                                                bool autoPaste = true) {
        // Stays empty until the service reports, so a delivery that never settles is told apart
        // from one that settled without pasting.
        std::optional<TextInsertionOutcome> outcome;
        service->insertText(text, autoPaste, false, true, TextInsertionMethod::automatic, true,
                            original, current,
                            [&outcome](const TextInsertionOutcome& settled) { outcome = settled; });
        // Two kinds of time are at work here. The service's delay runs on the manual clock and
        // passes at once, while the compositor's answer to the keys needs real time in the event
        // loop below.
        clock.advance(60ms);
        // A copy reports no outcome, so waiting for one would cost the full five seconds.
        if (autoPaste) {
            runEventLoopUntil([&outcome] { return outcome.has_value(); }, 5s);
        }
        return outcome;
    }

    // Lets the restore of the earlier clipboard happen.
    void passTheRestoreDelay() {
        // Ten milliseconds beyond the delay, so the restore is due with some margin.
        clock.advance(TextInsertionService::restoreDelay + 10ms);
        // The condition is never true, so this turns the event loop for the whole 50 ms and lets
        // whatever the restore set off run through.
        runEventLoopUntil([] { return false; }, 50ms);
    }

    // Members are destroyed in reverse order: the service goes first, then the pasteboard, the
    // clock it was given and last the folder with its preferences file. Keep this order when
    // adding members.
    QTemporaryDir folder;
    ManualClock clock;
    // Shared with the service's operations, so a test that sets or reads it works on the very
    // clipboard the service uses.
    const std::shared_ptr<WaylandDataControlPasteboard> pasteboard;
    std::unique_ptr<TextInsertionService> service;
};

} // namespace WaylandDeliveryTests

using namespace WaylandDeliveryTests;

class WaylandDeliveryTest : public HeadlessSwayTest {};

TEST_F(WaylandDeliveryTest, ADictationLandsInTheNativeWindowAndTheEarlierClipboardComesBack) {
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    // Keys go to whichever window has the focus, so nothing may be sent before this window has it.
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    Delivery delivery(connectToSway());
    // Set through the same pasteboard, this plays the part of an earlier copy that the service has
    // to keep and bring back.
    delivery.pasteboard->setString(QStringLiteral("what the user had copied"));

    const QString dictated = QStringLiteral("Dictated: é ü ß 日本語 😀 שלום");
    const std::optional<TextInsertionOutcome> outcome =
        delivery.deliver(dictated, QStringLiteral("org.dantrel.WaylandTestTarget"));
    // Stops the test here, because the lines below dereference the outcome.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->pasted());
    // Shows that the keys took the Wayland road, although the X11 road comes first in the
    // chooser's list.
    EXPECT_EQ(outcome->road, KeystrokeRoadKind::waylandVirtualKeyboard);
    ASSERT_TRUE(target.waitForPastes(1)) << target.errors().toStdString();
    EXPECT_EQ(target.pastes().last().toUtf8(), dictated.toUtf8());
    // Comparing the whole list proves that exactly one chord arrived, so the text was not pasted
    // twice.
    EXPECT_EQ(target.keys(), QStringList{QStringLiteral("Ctrl+V")});

    // The clock stands still until this call, so the restore cannot come before the paste has been
    // checked.
    delivery.passTheRestoreDelay();
    EXPECT_EQ(delivery.pasteboard->string(), QStringLiteral("what the user had copied"));
}

TEST_F(WaylandDeliveryTest, ATerminalGetsItsOwnChordAndCopyingAloneSendsNothing) {
    // The application id "foot" is what the service gets to pick the chord by; the flag makes the
    // test window behave like a terminal, which does not paste on plain Ctrl+V.
    WaylandTestTarget terminal(sway(), QStringLiteral("foot"), /*actsAsTerminal=*/true);
    ASSERT_TRUE(terminal.waitUntilFocused()) << terminal.errors().toStdString();
    Delivery delivery(connectToSway());

    const std::optional<TextInsertionOutcome> pasted =
        delivery.deliver(QStringLiteral("ls -la"), QStringLiteral("foot"));
    ASSERT_TRUE(pasted.has_value());
    EXPECT_TRUE(pasted->pasted());
    ASSERT_TRUE(terminal.waitForPastes(1)) << terminal.errors().toStdString();
    EXPECT_EQ(terminal.pastes().last(), QStringLiteral("ls -la"));
    EXPECT_EQ(terminal.keys(), QStringList{QStringLiteral("Ctrl+Shift+V")});
    // Lets the first delivery's restore finish now; left pending, it would fall into the second
    // delivery and blur the clipboard check at the end.
    delivery.passTheRestoreDelay();

    // With pasting off the text waits on the clipboard and no key goes out.
    delivery.deliver(QStringLiteral("only copied"), QStringLiteral("foot"), false);
    // Leaves 100 ms of real time for a stray key to arrive, since its absence can only be shown by
    // waiting.
    runEventLoopUntil([] { return false; }, 100ms);
    EXPECT_EQ(terminal.keys().size(), 1);
    // The text is still there after the delivery: a plain copy is meant to stay on the clipboard
    // for the user to paste.
    EXPECT_EQ(delivery.pasteboard->string(), QStringLiteral("only copied"));
}

// A terminal the desktop does not name (KDE and GNOME name only the windows
// on the accessibility bus) after a dictation into a named editor, and the
// other way round: the chord is the one of the window in front, and the
// text arrives, never a literal Ctrl+V.
TEST_F(WaylandDeliveryTest, TheChordIsTheWindowsInFrontWhateverWasNamedBefore) {
    WaylandTestTarget terminal(sway(), QStringLiteral("foot"), /*actsAsTerminal=*/true);
    ASSERT_TRUE(terminal.waitUntilFocused()) << terminal.errors().toStdString();
    Delivery delivery(connectToSway());
    const TextInsertionTargetSnapshot editor{std::nullopt, QStringLiteral("org.gnome.TextEditor"),
                                             QStringLiteral("Text Editor")};
    const TextInsertionTargetSnapshot foot{std::nullopt, QStringLiteral("foot"),
                                           QStringLiteral("foot")};
    // Made by default, with none of its values set: a window the desktop gives no name for.
    const TextInsertionTargetSnapshot unnamed;
    struct Case {
        const char* behaviour;
        TextInsertionTargetSnapshot original;
        TextInsertionTargetSnapshot current;
        QString chord;
    };
    // In both cases the front window is the same terminal. With no name for it the chord is
    // Shift+Insert, which a terminal accepts too; once it is named, it gets its own Ctrl+Shift+V.
    // Choosing by the editor named before would risk a Ctrl+V, on which this window pastes
    // nothing.
    const Case cases[] = {
        {"an editor named, then the terminal nothing names", editor, unnamed,
         QStringLiteral("Shift+Ins")},
        {"nothing named, then the terminal named", unnamed, foot, QStringLiteral("Ctrl+Shift+V")},
    };
    // Counts the pastes so far and also makes each text different: the first round sends "echo 0"
    // and waits for one paste, the second sends "echo 1" and waits for two.
    qsizetype pastes = 0;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        const QString text = QStringLiteral("echo %1").arg(pastes);
        const std::optional<TextInsertionOutcome> outcome =
            delivery.deliver(text, testCase.original, testCase.current);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_TRUE(outcome->pasted());
        ++pastes;
        ASSERT_TRUE(terminal.waitForPastes(pastes)) << terminal.errors().toStdString();
        EXPECT_EQ(terminal.pastes().last(), text);
        EXPECT_EQ(terminal.keys().last(), testCase.chord);
        // Finishes this round's restore before the next delivery begins, so the rounds do not
        // share a clipboard change.
        delivery.passTheRestoreDelay();
    }
}

TEST_F(WaylandDeliveryTest, AClipboardAnotherClientTookDuringThePasteIsLeftAlone) {
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    Delivery delivery(connectToSway());
    delivery.pasteboard->setString(QStringLiteral("what the user had copied"));

    // The optional itself is tested here, so this asks only whether the delivery settled, not
    // whether it pasted.
    ASSERT_TRUE(delivery.deliver(QStringLiteral("dictated"),
                                 QStringLiteral("org.dantrel.WaylandTestTarget")));
    // Takes the clipboard between the paste and the restore. The manual clock is not moved
    // meanwhile, so the restore cannot run first.
    const OtherClipboardOwner otherClient(sway().clientEnvironment(),
                                          QStringLiteral("copied by another app meanwhile"));
    // The pasteboard must have learned of its loss before the clock moves on, so the restore finds
    // the clipboard already taken.
    ASSERT_TRUE(runEventLoopUntil([&] { return !delivery.pasteboard->ownsSelection(); }, 5s));

    delivery.passTheRestoreDelay();
    // The newer copy wins: bringing back the earlier text here would destroy something the user
    // copied after the dictation.
    EXPECT_EQ(delivery.pasteboard->string(), QStringLiteral("copied by another app meanwhile"));
}

TEST_F(WaylandDeliveryTest, TheContextNamesTheFocusedNativeWindowWhenNoX11WindowIsActive) {
    WaylandTestTarget target(sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    // The context system below calls this reader through a reference, so it is declared first and
    // destroyed last.
    const velmora::WaylandActiveToplevelReader toplevels(connectToSway(), waylandTestLog());
    // An X display nobody serves: no X11 window is active.
    velmora::LinuxAccessibilityContextSystem system(QStringLiteral(":4711"),
                                                    [&] { return toplevels.activeWindow(); });

    const std::optional<velmora::ActiveWindowInfo> window = system.activeWindow();
    ASSERT_TRUE(window.has_value());
    // The native window's application id comes out as the desktop entry id, the name that
    // deliveries are matched by.
    EXPECT_EQ(window->desktopEntryId, QStringLiteral("org.dantrel.WaylandTestTarget"));

    // The same dead display but no compositor to ask. That this finds no window shows that the
    // name above came from the Wayland reader.
    velmora::LinuxAccessibilityContextSystem withoutCompositor(QStringLiteral(":4711"));
    EXPECT_EQ(withoutCompositor.activeWindow(), std::nullopt);
}

} // namespace dantrel::test
