/*
 * Drives the insertion service over three scripted roads, a memory clipboard and a clock that the
 * tests advance by hand. The roads share one callback that appends to a single list what was sent,
 * when, and what both selections held at that moment, so order, timing and clipboard can be
 * checked together. paste() starts a delivery, advancing the clock runs its delay, Return and
 * restore steps, and the settled result lands in outcomes. For a road that answers later, a test
 * must first advance past the 50 ms delay and then call tell() or answer() itself.
 */
#include "Support/ManualClock.h"
#include "Text/Insertion/MemoryPasteboard.h"
#include "Text/Insertion/ScriptedKeystrokeRoad.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {
namespace textInsertionServiceKeystrokeRoadsTests {

using namespace std::chrono_literals;
using dantrel::test::ManualClock;
using test::MemoryPasteboard;
using test::ScriptedKeystrokeRoad;
using Target = TextInsertionTargetSnapshot;
using Outcome = KeystrokeRoad::Outcome;
using Reason = TextInsertionFallbackReason;

// Three targets for which the tests expect different paste keystrokes: Ctrl+V, Ctrl+Shift+V and
// Shift+Insert. The last one reads the PRIMARY selection, so the text has to be put there as well.
const Target editor{11, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor")};
const Target kitty{12, QStringLiteral("kitty"), QStringLiteral("kitty")};
const Target xterm{13, QStringLiteral("XTerm"), QStringLiteral("XTerm")};

// The service over the desktop's three roads as the test plays them, a
// memory clipboard and a manual clock. Open to the cases' set-up functions.
class TextInsertionServiceKeystrokeRoadsTests : public testing::Test {
public:
    // One keystroke as a road was asked to send it.
    struct Sent {
        KeystrokeRoadKind road;
        SyntheticKeystroke keystroke;
        std::chrono::milliseconds at;
        // What both selections held during the send. They are put back afterwards, so a look at
        // the clipboard once the paste is over would miss what the target could read.
        std::optional<QString> clipboard;
        std::optional<QString> primary;
        bool operator==(const Sent&) const = default;
    };

    TextInsertionServiceKeystrokeRoadsTests() {
        // In place before the first paste, so that a restore can be recognised and pasted() can
        // name this text as the one the plan saved.
        pasteboard->content = {MemoryPasteboard::textItem(QStringLiteral("earlier"))};
        std::vector<std::shared_ptr<KeystrokeRoad>> given;
        // The roads are handed over in the order in which the case with failing roads expects them
        // to be asked.
        for (const auto& road : {x11, virtualKeyboard, portal}) {
            // The callback holds a raw pointer because the road itself owns the callback. A shared
            // pointer in it would make the road keep itself alive for good.
            road->onSend = [this, road = road.get()](SyntheticKeystroke keystroke) {
                sent.push_back({road->kind(), keystroke, elapsed(), pasteboard->string(),
                                pasteboard->primary});
            };
            given.push_back(road);
        }
        TextInsertionService::Operations operations = TextInsertionService::operationsFor(
            pasteboard, std::make_shared<KeystrokeRoadChooser>(std::move(given)),
            std::make_shared<X11TargetWindows>());
        // Reads the member at the time of the call, so a case can switch between an X11 and a
        // Wayland window after the service was built.
        operations.focusedWindowIsX11 = [this] {
            return focusedWindowIsX11;
        };
        // The window manager as the test plays it: the target's window
        // comes at once, or never.
        operations.activateTarget = [this](const Target&, std::function<void()> onActive) {
            // A null handle tells the service that there is no window to wait for, and the paste
            // ends as a copy. In the other branch onActive runs before the handle is returned, so
            // the service has to cope with an activation reported while its own call is still
            // going on.
            if (!targetWindowComes) {
                return std::unique_ptr<QObject>();
            }
            onActive();
            return std::make_unique<QObject>();
        };
        // The settings file sits in the fixture's temporary folder and no delay is stored in it,
        // so pastes here wait the default 50 ms.
        service = std::make_unique<TextInsertionService>(
            std::move(operations), clock,
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("d.json"))));
    }

    std::chrono::milliseconds elapsed() const {
        // Time since the fixture was built, which lets a test write the expected moment as a sum
        // of delays.
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start);
    }

    // Starts a paste and returns the plan before any key is sent. Without a current target the
    // original one counts as being in front, so no window has to be activated.
    TextInsertionPlan paste(const QString& text, const Target& target, bool submit = false,
                            const Target* current = nullptr) {
        // The booleans are, in order: paste rather than copy, submit with Return, keys can be
        // typed, and restore the clipboard afterwards. The two callbacks collect the settled
        // outcome and count the reports that the desktop is waiting for the user.
        return service->insertText(
            text, true, submit, true, TextInsertionMethod::automatic, true, target,
            current ? *current : target,
            [this](const TextInsertionOutcome& outcome) { outcomes.push_back(outcome); },
            [this] { ++waits; });
    }

    // The expected outcome of a delivered paste. It fits only a paste that began with "earlier" on
    // the clipboard, because the plan records the text it found; a paste that follows another one
    // needs its outcome written out.
    static TextInsertionOutcome pasted(const QString& text, KeystrokeRoadKind road,
                                       SyntheticKeystroke keystroke, bool submit = false) {
        return {TextInsertionPlan::paste(text, QStringLiteral("earlier"), true, submit), road,
                keystroke};
    }

    // The expected outcome of a paste that ended as a copy. No road is named, and the keystroke is
    // controlV whatever the target would have received: the xterm case below expects it too.
    static TextInsertionOutcome copied(const QString& text, Reason reason) {
        return {TextInsertionPlan::copy(text, std::move(reason)), std::nullopt,
                SyntheticKeystroke::controlV};
    }

    QTemporaryDir folder;
    ManualClock clock;
    // Initialised from clock, so it has to stay declared after it.
    const ManualClock::Instant start = clock.now();
    const std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    const std::shared_ptr<ScriptedKeystrokeRoad> x11 =
        std::make_shared<ScriptedKeystrokeRoad>(KeystrokeRoadKind::x11Keystrokes);
    const std::shared_ptr<ScriptedKeystrokeRoad> virtualKeyboard =
        std::make_shared<ScriptedKeystrokeRoad>(KeystrokeRoadKind::waylandVirtualKeyboard);
    const std::shared_ptr<ScriptedKeystrokeRoad> portal =
        std::make_shared<ScriptedKeystrokeRoad>(KeystrokeRoadKind::remoteDesktopPortal);
    // Decides which road comes first: the X11 one when true, the virtual keyboard when false and
    // offered.
    bool focusedWindowIsX11 = true;
    // False to begin with, so a paste started with this program in front ends as a copy unless the
    // test changes it.
    bool targetWindowComes = false;
    // Attempts in the order they were made, Return included. A road that then fails is listed as
    // well, so an entry here does not mean that the key arrived.
    std::vector<Sent> sent;
    std::vector<TextInsertionOutcome> outcomes;
    // How often a paste was said to wait for the desktop's dialog.
    int waits = 0;
    // Declared last and so destroyed first, while the clock, the clipboard and the roads it works
    // with still exist.
    std::unique_ptr<TextInsertionService> service;
};

TEST_F(TextInsertionServiceKeystrokeRoadsTests, ThePasteKeystrokeFollowsTheTarget) {
    struct Case {
        const char* behaviour;
        Target target;
        SyntheticKeystroke keystroke;
        // What PRIMARY should hold at the send; nullopt means that the user's own selection stays
        // untouched.
        std::optional<QString> primary;
    };
    const Case cases[] = {
        {"an editor pastes with Ctrl+V", editor, SyntheticKeystroke::controlV, std::nullopt},
        {"a terminal with Ctrl+Shift+V", kitty, SyntheticKeystroke::controlShiftV, std::nullopt},
        {"xterm with Shift+Insert from the PRIMARY selection", xterm,
         SyntheticKeystroke::shiftInsert, QStringLiteral("ls -la")},
        {"an application nobody can name with Shift+Insert from both selections", Target{},
         SyntheticKeystroke::shiftInsert, QStringLiteral("ls -la")},
    };
    const QString selectedEarlier = QStringLiteral("selected earlier");
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        sent.clear();
        outcomes.clear();
        pasteboard->primary = selectedEarlier;
        // The clock runs on from case to case, so times are taken relative to this point. The
        // second paste starts at 1000 ms and its key is expected at 1050 ms.
        const auto pastedAt = elapsed();

        paste(QStringLiteral("ls -la"), testCase.target);
        // Covers the 50 ms before the key and the 300 ms until the restore.
        clock.advance(1s);

        // An absent primary is replaced by the earlier selection, so the Ctrl+V cases also check
        // that PRIMARY was not overwritten on the way.
        EXPECT_EQ(sent, (std::vector<Sent>{{KeystrokeRoadKind::x11Keystrokes, testCase.keystroke,
                                            pastedAt + 50ms, QStringLiteral("ls -la"),
                                            testCase.primary.value_or(selectedEarlier)}}));
        EXPECT_EQ(outcomes,
                  (std::vector{pasted(QStringLiteral("ls -la"), KeystrokeRoadKind::x11Keystrokes,
                                      testCase.keystroke)}));
        EXPECT_EQ(pasteboard->string(), QStringLiteral("earlier"));
        // The PRIMARY selection comes back with the clipboard.
        EXPECT_EQ(pasteboard->primary, selectedEarlier);
    }
}

// Separates the target noted for the paste from the one in front when it is delivered. The one in
// front decides the keystroke, except when it is this program: then the original target is brought
// back and receives its own.
TEST_F(TextInsertionServiceKeystrokeRoadsTests, TheKeystrokeIsTheOneOfTheWindowThatGetsIt) {
    const Target ourselves{77, AppBranding::bundleIdentifier, QStringLiteral("Dantrel")};
    const Target unnamed;
    struct Case {
        const char* behaviour;
        Target original;
        Target current;
        SyntheticKeystroke keystroke;
    };
    const Case cases[] = {
        {"this program in front: the target brought back", xterm, ourselves,
         SyntheticKeystroke::shiftInsert},
        {"a terminal, then an application nobody can name in front: the unknown one's", kitty,
         unnamed, SyntheticKeystroke::shiftInsert},
        {"an editor, then an application nobody can name in front: the unknown one's", editor,
         unnamed, SyntheticKeystroke::shiftInsert},
        {"a target nobody could name, then a terminal in front: the terminal's", unnamed, kitty,
         SyntheticKeystroke::controlShiftV},
        {"a target nobody could name, then an editor in front: the editor's", unnamed, editor,
         SyntheticKeystroke::controlV},
    };
    // The first case needs the window to come. Otherwise it would end as a copy, with nothing
    // sent.
    targetWindowComes = true;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        sent.clear();
        paste(QStringLiteral("make"), testCase.original, false, &testCase.current);
        clock.advance(1s);
        // Stops the test here if nothing was sent, since reading sent[0] from an empty vector is
        // undefined.
        ASSERT_EQ(sent.size(), 1U);
        EXPECT_EQ(sent[0].keystroke, testCase.keystroke);
    }
}

// Submits the same text under different road behaviour and checks four things together: the
// outcome, the roads asked, whether Return went out and what the clipboard holds in the end. A
// delivered paste brings "earlier" back, while a copy leaves the text for the user.
TEST_F(TextInsertionServiceKeystrokeRoadsTests, TheOutcomeSaysWhatHappened) {
    struct Case {
        const char* behaviour;
        // Applied right before the paste, on top of the defaults that the loop has just restored.
        std::function<void(TextInsertionServiceKeystrokeRoadsTests&)> arrange;
        Target target;
        std::optional<TextInsertionOutcome> outcome;
        // One entry for each send, so a paste followed by Return over the same road lists that
        // road twice.
        std::vector<KeystrokeRoadKind> asked;
        bool returnSent;
        QString clipboardAfter;
    };
    const QString text = QStringLiteral("Hello.");
    // Changes nothing: the three roads stay offered and report success, and the focused window is
    // an X11 one.
    const auto all = [](TextInsertionServiceKeystrokeRoadsTests&) {
    };
    // The last two cases differ in the target alone. Without a PRIMARY selection xterm gets a
    // copy, because its Shift+Insert would not find the text there, while an application without a
    // name falls back to Ctrl+V and is pasted into.
    const Case cases[] = {
        {"an X11 window takes X11 keystrokes",
         all,
         editor,
         pasted(text, KeystrokeRoadKind::x11Keystrokes, SyntheticKeystroke::controlV, true),
         {KeystrokeRoadKind::x11Keystrokes, KeystrokeRoadKind::x11Keystrokes},
         true,
         QStringLiteral("earlier")},
        {"a Wayland window takes the virtual keyboard",
         [](auto& test) { test.focusedWindowIsX11 = false; },
         editor,
         pasted(text, KeystrokeRoadKind::waylandVirtualKeyboard, SyntheticKeystroke::controlV,
                true),
         {KeystrokeRoadKind::waylandVirtualKeyboard, KeystrokeRoadKind::waylandVirtualKeyboard},
         true,
         QStringLiteral("earlier")},
        {"no road at all leaves a copy",
         [](auto& test) {
             // The X11 road is still offered, but it is not asked for a window that is not an X11
             // one. Withdrawing the other two therefore leaves no road.
             test.focusedWindowIsX11 = false;
             test.virtualKeyboard->offered = false;
             test.portal->offered = false;
         },
         editor,
         copied(text, Reason::noKeystrokeRoad()),
         {},
         false,
         text},
        {"roads that fail leave a copy, remote input failing last says so",
         [](auto& test) {
             // Both failed and unavailable pass the keystroke on to the next road, so one paste
             // makes three attempts. The failure of the portal, the last one asked, gives the copy
             // its reason.
             test.x11->outcome = Outcome::failed;
             test.virtualKeyboard->outcome = Outcome::unavailable;
             test.portal->outcome = Outcome::failed;
         },
         editor,
         copied(text, Reason::remoteInputFailed()),
         {KeystrokeRoadKind::x11Keystrokes, KeystrokeRoadKind::waylandVirtualKeyboard,
          KeystrokeRoadKind::remoteDesktopPortal},
         false,
         text},
        {"a failed virtual keyboard without remote input is no road",
         [](auto& test) {
             // With the portal withdrawn, remote input was not tried and cannot be blamed, so the
             // reason is the missing road.
             test.focusedWindowIsX11 = false;
             test.virtualKeyboard->outcome = Outcome::failed;
             test.portal->offered = false;
         },
         editor,
         copied(text, Reason::noKeystrokeRoad()),
         {KeystrokeRoadKind::waylandVirtualKeyboard},
         false,
         text},
        {"a refusal leaves a copy",
         [](auto& test) {
             // The virtual keyboard is withdrawn so that the portal is the first road asked. A
             // refusal has its own reason, apart from a failure of remote input.
             test.focusedWindowIsX11 = false;
             test.virtualKeyboard->offered = false;
             test.portal->outcome = Outcome::refused;
         },
         editor,
         copied(text, Reason::keystrokesRefused()),
         {KeystrokeRoadKind::remoteDesktopPortal},
         false,
         text},
        {"keys the virtual keyboard could not see arrive leave a copy and no Return",
         [](auto& test) {
             // Unconfirmed ends the attempt although the portal is still offered. Sending again
             // after keys that may have arrived could paste the text twice.
             test.focusedWindowIsX11 = false;
             test.virtualKeyboard->outcome = Outcome::unconfirmed;
         },
         editor,
         copied(text, Reason::targetApplicationChanged(std::nullopt, std::nullopt)),
         {KeystrokeRoadKind::waylandVirtualKeyboard},
         false,
         text},
        {"Shift+Insert without a PRIMARY selection is not sent",
         [](auto& test) { test.pasteboard->hasPrimarySelection = false; },
         xterm,
         copied(text, Reason::noKeystrokeRoad()),
         {},
         false,
         text},
        {"an application nobody can name gets Ctrl+V without a PRIMARY selection",
         [](auto& test) { test.pasteboard->hasPrimarySelection = false; },
         Target{},
         pasted(text, KeystrokeRoadKind::x11Keystrokes, SyntheticKeystroke::controlV, true),
         {KeystrokeRoadKind::x11Keystrokes, KeystrokeRoadKind::x11Keystrokes},
         true,
         QStringLiteral("earlier")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        TextInsertionServiceKeystrokeRoadsTests& test = *this;
        // Puts back the settings that the cases change, so that one case cannot affect the next. A
        // new case that changes another member needs its reset here too.
        focusedWindowIsX11 = true;
        for (const auto& road : {x11, virtualKeyboard, portal}) {
            road->offered = true;
            road->outcome = Outcome::sent;
        }
        pasteboard->hasPrimarySelection = true;
        // A case that ended as a copy left its own text here, and pasted() expects the plan to
        // have found "earlier".
        pasteboard->content = {MemoryPasteboard::textItem(QStringLiteral("earlier"))};
        sent.clear();
        outcomes.clear();
        testCase.arrange(test);

        paste(text, testCase.target, true);
        // Outlasts the delay, the Return, the restore and the two seconds for which the saved
        // clipboard is kept, so nothing carries over into the next case.
        clock.advance(3s);

        // The outcome is told once, even when several roads were tried for it.
        ASSERT_EQ(outcomes.size(), 1U);
        EXPECT_EQ(outcomes[0], testCase.outcome);
        std::vector<KeystrokeRoadKind> asked;
        for (const Sent& keystroke : sent) {
            asked.push_back(keystroke.road);
        }
        EXPECT_EQ(asked, testCase.asked);
        // Return has to be the last key sent. The check for an empty list comes first because
        // back() may not be called on one, and some cases send nothing.
        EXPECT_EQ(!sent.empty() && sent.back().keystroke == SyntheticKeystroke::returnKey,
                  testCase.returnSent);
        EXPECT_EQ(pasteboard->string(), testCase.clipboardAfter);
    }
}

// Follows one paste through a road that answers later. The paste is sent at 50 ms and answered at
// 1000 ms, Return goes out at 1080 ms and the clipboard comes back at 1380 ms, so the later steps
// count from the answer and not from the first send.
TEST_F(TextInsertionServiceKeystrokeRoadsTests, ARoadThatAsksTheDesktopFirstSettlesLater) {
    focusedWindowIsX11 = false;
    virtualKeyboard->offered = false;
    portal->answersLater = true;

    paste(QStringLiteral("Hello."), editor, true);
    clock.advance(50ms);
    ASSERT_TRUE(portal->isWaiting());
    // Waiting for an answer is not reported by itself; the caller hears of it when the road says
    // that it awaits the user.
    EXPECT_EQ(waits, 0);
    // The desktop's dialog is up: the caller hears so, the text on the
    // clipboard already.
    portal->tell(Outcome::awaitingUser);
    EXPECT_EQ(waits, 1);
    // Brings the clock to 1000 ms, well past the 350 ms at which a road answering at once would
    // have had its clipboard restored. While the answer is open, neither the outcome nor the
    // restore may come.
    clock.advance(950ms);
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Hello."));

    portal->answer(Outcome::sent);
    // The outcome is told as soon as the paste is answered, while Return is still to come.
    EXPECT_EQ(outcomes,
              (std::vector{pasted(QStringLiteral("Hello."), KeystrokeRoadKind::remoteDesktopPortal,
                                  SyntheticKeystroke::controlV, true)}));
    // Return 80 ms after the paste went out, the earlier text 300 ms later.
    clock.advance(79ms);
    EXPECT_EQ(sent.size(), 1U);
    clock.advance(1ms);
    // Return is a send of its own, so the portal has to answer it as well.
    ASSERT_TRUE(portal->isWaiting());
    portal->answer(Outcome::sent);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[1].keystroke, SyntheticKeystroke::returnKey);
    EXPECT_EQ(sent[1].at, 1080ms);
    clock.advance(299ms);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Hello."));
    clock.advance(1ms);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("earlier"));
}

// The user answers the desktop's dialog long after the paste began: the
// clipboard they had comes back once the keystroke went out, unless
// something newer was put there meanwhile; the two seconds it is kept for
// count from the keystroke.
TEST_F(TextInsertionServiceKeystrokeRoadsTests, TheClipboardComesBackHoweverLongTheDialogTakes) {
    struct Case {
        const char* behaviour;
        std::chrono::milliseconds answeredAfter;
        std::optional<QString> copiedMeanwhile;
        std::optional<QString> clipboardAfter;
    };
    const Case cases[] = {
        {"answered after 5 s", 5s, std::nullopt, QStringLiteral("earlier")},
        {"answered after 59 s", 59s, std::nullopt, QStringLiteral("earlier")},
        {"the user copied something while the dialog was up", 5s, QStringLiteral("copied"),
         QStringLiteral("copied")},
    };
    focusedWindowIsX11 = false;
    virtualKeyboard->offered = false;
    portal->answersLater = true;
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.behaviour);
        pasteboard->content = {MemoryPasteboard::textItem(QStringLiteral("earlier"))};
        outcomes.clear();

        paste(QStringLiteral("Hello."), editor);
        clock.advance(50ms);
        ASSERT_TRUE(portal->isWaiting());
        portal->tell(Outcome::awaitingUser);
        // Waits in steps of 500 ms, ten of them for 5 s. A time that is not a multiple of the step
        // is rounded up: 5.2 s would take eleven.
        for (auto waited = 0ms; waited < testCase.answeredAfter; waited += 500ms) {
            clock.advance(500ms);
        }
        // Comes before the answer, so by the time of the restore the clipboard no longer holds the
        // pasted text and is left alone.
        if (testCase.copiedMeanwhile) {
            pasteboard->setString(*testCase.copiedMeanwhile);
        }
        portal->answer(Outcome::sent);
        ASSERT_EQ(outcomes.size(), 1U);
        EXPECT_TRUE(outcomes[0].pasted());
        clock.advance(TextInsertionService::restoreDelay);
        EXPECT_EQ(pasteboard->string(), testCase.clipboardAfter);
        // Lets the saved clipboard expire, so that the next case's paste is not taken for a
        // continuation of this one.
        clock.advance(5s);
    }
}

TEST_F(TextInsertionServiceKeystrokeRoadsTests, TheSavedClipboardIsKeptTwoSecondsFromTheKeystroke) {
    focusedWindowIsX11 = false;
    virtualKeyboard->offered = false;
    portal->answersLater = true;
    paste(QStringLiteral("First."), editor);
    clock.advance(50ms);
    portal->tell(Outcome::awaitingUser);
    // Far longer than the two seconds, yet the saved content has to survive, because its time
    // starts with the answer at 10.05 s.
    clock.advance(10s);
    // The dialog refused: the text stays on the clipboard for the user.
    portal->answer(Outcome::refused);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("First."));

    // A paste 1.9 s after the refusal still restores what came before the
    // first one.
    portal->answersLater = false;
    clock.advance(1900ms);
    // The clipboard holds "First." now. Getting "earlier" back shows that the content saved by the
    // first paste was used and not what this one found.
    paste(QStringLiteral("Second."), editor);
    clock.advance(50ms + TextInsertionService::restoreDelay);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("earlier"));

    // 2 s after the keystroke it is forgotten: the user's newer text stays.
    paste(QStringLiteral("Third."), editor);
    clock.advance(50ms);
    // Keeps the third paste from restoring, since its text is no longer on the clipboard, and
    // gives the fourth something different to save.
    pasteboard->setString(QStringLiteral("copied by the user"));
    // The key went out just before this line, so the lifetime ends exactly here.
    clock.advance(TextInsertionService::deepOriginalLifetime);
    paste(QStringLiteral("Fourth."), editor);
    clock.advance(50ms + TextInsertionService::restoreDelay);
    EXPECT_EQ(pasteboard->string(), QStringLiteral("copied by the user"));
}

TEST_F(TextInsertionServiceKeystrokeRoadsTests, AnAnswerForAPasteDroppedMeanwhileChangesNothing) {
    focusedWindowIsX11 = false;
    virtualKeyboard->offered = false;
    portal->answersLater = true;
    // Submit is on so that a late answer wrongly taken up would show as a second key.
    paste(QStringLiteral("Hello."), editor, true);
    clock.advance(50ms);
    ASSERT_TRUE(portal->isWaiting());

    // A copy comes in while the desktop asks: the paste is given up.
    service->insertText(QStringLiteral("Copied."), false, false, true,
                        TextInsertionMethod::automatic, true, editor, editor);
    // Answers the send of the dropped paste. No outcome, Return or restore may follow from it.
    portal->answer(Outcome::sent);
    clock.advance(3s);

    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(sent.size(), 1U); // no Return
    EXPECT_EQ(pasteboard->string(), QStringLiteral("Copied."));

    // Nor after the service went.
    paste(QStringLiteral("Again."), editor);
    clock.advance(50ms);
    ASSERT_TRUE(portal->isWaiting());
    // The fixture keeps the portal alive longer than the service, so the pending answer must not
    // reach into the destroyed object.
    service.reset();
    portal->answer(Outcome::sent);
    EXPECT_TRUE(outcomes.empty());
}

// The second paste arrives after 10 ms, inside the 50 ms delay of the first, which is dropped
// without an outcome of its own.
TEST_F(TextInsertionServiceKeystrokeRoadsTests, OnlyTheNewestOfTwoPastesIsTold) {
    paste(QStringLiteral("First."), editor);
    clock.advance(10ms);
    paste(QStringLiteral("Second."), kitty);
    clock.advance(1s);
    // The second plan keeps the clipboard it found: the first text.
    EXPECT_EQ(outcomes,
              (std::vector<TextInsertionOutcome>{
                  {TextInsertionPlan::paste(QStringLiteral("Second."), QStringLiteral("First."),
                                            true, false),
                   KeystrokeRoadKind::x11Keystrokes, SyntheticKeystroke::controlShiftV}}));
}

TEST_F(TextInsertionServiceKeystrokeRoadsTests, AnOutcomeKnownAtOnceIsToldFromTheEventLoop) {
    const Target ourselves{77, AppBranding::bundleIdentifier, QStringLiteral("Dantrel")};
    // No window comes, so the failure is already known during this call. The callback still has to
    // wait, so that the caller has the returned plan before it hears the outcome.
    paste(QStringLiteral("Hello."), editor, false, &ourselves);
    EXPECT_TRUE(outcomes.empty());
    // No time passes, but what is already due gets its turn.
    clock.advance(0ms);
    EXPECT_EQ(outcomes, (std::vector{copied(QStringLiteral("Hello."),
                                            Reason::targetWindowNotActivated(editor))}));
}

} // namespace textInsertionServiceKeystrokeRoadsTests
} // namespace
} // namespace velmora
