/*
 * Tests hotkeys that reach the program through the desktop's GlobalShortcuts portal. Signals and
 * refusals start at a fake backend, pass through a real portal frontend on a private bus, and
 * reach the hotkey source, which hands key events to a listener or to the program's hotkey rules.
 * A source opens a session under a token, lists what the desktop already has, binds if something
 * is missing, and then waits for activations at that session's path. Most tests run several cases
 * against one backend, so they take the call counts first and give each case a token of its own.
 * The last test checks which road is chosen for a session type and portal.
 */
#include "../GlobalHotkeyStack.h"
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Platform/Portal/HotkeyRoadChoice.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace globalShortcutsHotkeySourceTests {
namespace {

using dantrel::test::runEventLoopUntil;
using test::FakeGlobalShortcutsBackend;
using test::GlobalHotkeyStack;
using test::PrivatePortalBus;
using State = GlobalShortcutsHotkeySource::State;
using namespace std::chrono_literals;

// Both flags together make the 786432 that the tests expect in events such as "down 2/786432"; the
// 2 is the key code of ctrlAltD.
constexpr quint64 ctrlAlt = quint64(KeyCodes::controlFlag | KeyCodes::optionFlag);
constexpr GlobalHotkeyChord ctrlAltD{2, ctrlAlt, false};
constexpr GlobalHotkeyChord logoF9{101, quint64(KeyCodes::commandFlag), false};
constexpr GlobalHotkeyChord ctrlShiftF9{101, quint64(KeyCodes::controlFlag | KeyCodes::shiftFlag),
                                        false};
constexpr GlobalHotkeyChord rightAlt{61, 0, false};
constexpr GlobalHotkeyChord rightCommand{54, 0, false};
// The id is made from the trigger text, so it fits activations of Ctrl+Alt+D alone. Another
// recording hotkey goes by another id.
const QString recordingId = AppStoreHotkeyCoordinator::recordingShortcutIdOf("CTRL+ALT+d");
const QString cancelId = AppStoreHotkeyCoordinator::cancelShortcutId;
constexpr GlobalHotkeyChord escapeWhileRecording{53, 0, true};

// Writes down what reaches the hotkey's rules: "down 2/786432", "up ...".
class RecordingListener final : public HotkeySource::Listener {
public:
    bool keyDown(const HotkeySourceEvent& event) override { return write("down", event); }
    bool keyUp(const HotkeySourceEvent& event) override { return write("up", event); }
    void modifiersChanged(const HotkeySourceEvent&) override {}
    void otherKeyDown(const HotkeySourceEvent&) override {}

    QStringList events;

private:
    // A repeat gets a mark of its own, so an activation that arrived as a key repeat would not
    // equal the plain "down 2/786432" the tests expect.
    bool write(const char* kind, const HotkeySourceEvent& event) {
        events.append(QStringLiteral("%1 %2/%3%4")
                          .arg(QLatin1StringView(kind))
                          .arg(event.key.keyCode)
                          .arg(event.key.modifierFlags)
                          .arg(event.key.isRepeat ? QStringLiteral(" repeat") : QString()));
        return true;
    }
};

// Gives an empty string both when the id is not in the call and when the shortcut lacks the
// property. A test that expects an empty value has to show in another way that the shortcut is
// there.
QString propertyOf(const FakeGlobalShortcutsBackend::Call& call, const QString& id,
                   const char* property) {
    for (const auto& shortcut : call.shortcuts) {
        if (shortcut.id == id) {
            return shortcut.properties.value(property).toString();
        }
    }
    return {};
}

QString preferredTriggerOf(const FakeGlobalShortcutsBackend::Call& call, const QString& id) {
    return propertyOf(call, id, "preferred_trigger");
}

// The real portal frontend on a bus of the test's own with the tests'
// GlobalShortcuts backend behind it; the source on a connection of its own.
class GlobalShortcutsHotkeySourceTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(backend.isOnBus());
    }

    // The recording hotkey is passed as a function, so a test can change the hotkey under a
    // running source. What the source reports as a problem ends up in the fixture's list, and the
    // source uses the fixture's frontend and clock, so it must not outlive the fixture.
    std::shared_ptr<GlobalShortcutsHotkeySource>
    makeSource(std::function<GlobalHotkeyChord()> recording,
               GlobalShortcutsHotkeySource::Config config = {}) {
        return std::make_shared<GlobalShortcutsHotkeySource>(
            frontend, clock, std::move(recording), &AppStoreHotkeyTranslation::portalBindingOf,
            [this](const QString& message) { problems.append(message); }, std::move(config));
    }

    // The token becomes the last part of the session's path. A new token starts with nothing
    // bound, even though the backend is shared by all cases of a test.
    static GlobalShortcutsHotkeySource::Config withToken(const QString& token) {
        GlobalShortcutsHotkeySource::Config config;
        config.hotkeysSessionToken = token;
        return config;
    }

    // The portal calls the program made, in order: "CreateSession", ...
    QStringList methodsCalled() const {
        QStringList methods;
        for (const auto& call : backend.calls()) {
            methods.append(call.method);
        }
        return methods;
    }

    bool waitForState(const GlobalShortcutsHotkeySource& source, State state) {
        return runEventLoopUntil([&] { return source.state() == state; });
    }

    // Looks from the newest call back, since one token can have several sessions over restarts and
    // launches. The slash makes the whole last part of the path match: without it, the token
    // "retry1" would also fit a path that ends in "dantrel_retry1". The result is empty when no
    // session was asked for under the token.
    QString sessionPathOf(const QString& token) const {
        const auto created = backend.callsOf("CreateSession");
        for (const auto& call : std::vector(created.rbegin(), created.rend())) {
            if (call.sessionPath.endsWith(u'/' + token)) {
                return call.sessionPath;
            }
        }
        return {};
    }

    // Declared in the order of need: the bus first, then the backend and the program's connection
    // on it, then the frontend on that connection.
    PrivatePortalBus bus{QStringLiteral("dantrelhotkeysourcetest"),
                         PrivatePortalBus::Backend::globalShortcuts};
    FakeGlobalShortcutsBackend backend{bus};
    QDBusConnection programConnection = bus.connect();
    DesktopPortalFrontend frontend{programConnection, AppBranding::desktopApplicationId};
    dantrel::test::ManualClock clock;
    QStringList problems;
    RecordingListener listener;
};

TEST_F(GlobalShortcutsHotkeySourceTest, BindsEachStoredHotkeyInTheTriggerSyntaxOrSaysWhyNot) {
    const struct {
        const char* name;
        GlobalHotkeyChord recording;
        QString trigger;
        QStringList problems;
    } cases[] = {
        {"Ctrl+Alt+D", ctrlAltD, "CTRL+ALT+d", {}},
        {"Super+F9", logoF9, "LOGO+F9", {}},
        {"Alt+Space", {49, quint64(KeyCodes::optionFlag), false}, "ALT+space", {}},
        {"Right Alt alone", rightAlt, {}, {AppStoreHotkeyTranslation::modifierAloneRefusal}},
        {"Right Super alone", rightCommand, {}, {AppStoreHotkeyTranslation::modifierAloneRefusal}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        problems.clear();
        // The count of earlier binds also makes the token. Each case adds exactly one bind, as
        // asserted below, so the tokens run dantrel_0, dantrel_1 and so on without a repeat.
        const std::size_t bindsBefore = backend.callsOf("BindShortcuts").size();
        const GlobalHotkeyChord recording = testCase.recording;
        // A token of its own, so the desktop has nothing bound yet.
        const auto source = makeSource([recording] { return recording; },
                                       withToken(QString("dantrel_%1").arg(bindsBefore)));
        EXPECT_EQ(source->road(), HotkeyRoad::desktopShortcutPortal);
        EXPECT_EQ(source->capabilities(), (HotkeySourceCapabilities{true, false, true}));
        // A modifier alone is only observed, so the chord set leaves it out.
        std::vector<GlobalHotkeyChord> chords{ctrlShiftF9};
        if (testCase.trigger.isEmpty() == false) {
            chords.insert(chords.begin(), recording);
        }
        ASSERT_TRUE(source->start(chords, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        const auto binds = backend.callsOf("BindShortcuts");
        // Exactly one bind carries the whole chord set, for the refused modifiers too: a recording
        // hotkey the portal can't take does not keep Ctrl+Shift+F9 from being bound.
        ASSERT_EQ(binds.size(), bindsBefore + 1);
        if (!testCase.trigger.isEmpty()) {
            EXPECT_EQ(preferredTriggerOf(
                          binds.back(),
                          AppStoreHotkeyCoordinator::recordingShortcutIdOf(testCase.trigger)),
                      testCase.trigger);
        }
        EXPECT_EQ(preferredTriggerOf(binds.back(),
                                     AppStoreHotkeyCoordinator::chordShortcutId(ctrlShiftF9)),
                  "CTRL+SHIFT+F9");
        // Empty for a modifier alone, where the reason is in the list of problems instead.
        EXPECT_EQ(source->recordingTriggerDescription(), testCase.trigger);
        EXPECT_EQ(problems, testCase.problems);
        source->stop();
    }
}

// The program's global hotkey with the portal as its source: the desktop's
// activations drive the same rules as the keys of the X11 grab.
class GlobalShortcutsHotkeyStackTest : public GlobalShortcutsHotkeySourceTest {
protected:
    // Both values have to be stored before the refresh, which makes the routing coordinator take
    // them up. The source asks that coordinator for its recording hotkey.
    GlobalShortcutsHotkeyStackTest() {
        stack.defaults().setInteger(AppPreferencesKeys::hotkeyKeyCode, ctrlAltD.keyCode);
        stack.defaults().setInteger(AppPreferencesKeys::hotkeyModifiers, qint64(ctrlAlt));
        stack.service().refreshShortcutRoutingCoordinator();
    }

    // Binds the hotkey through the stack's own setup.
    void install() {
        stack.service().setupGlobalHotkey();
        ASSERT_TRUE(stack.service().hotkeyEventTapCoordinator().hasInstallation());
        ASSERT_TRUE(waitForState(*source, State::bound));
        // The stack's source runs with the default configuration, so its session goes by the
        // default token. The signals the tests send need this path.
        path = sessionPathOf(GlobalShortcutsHotkeySource::Config{}.hotkeysSessionToken);
        ASSERT_FALSE(path.isEmpty());
    }

    // The desktop's signal, handed on once the source has it, and what the
    // router posted run.
    void activate(std::chrono::milliseconds at) {
        backend.emitActivated(path, recordingId, std::uint64_t(at.count()));
        ASSERT_TRUE(runEventLoopUntil([&] { return source->isRecordingHotkeyDown(); }));
        GlobalHotkeyStack::settle();
    }
    // Call this after activate. With the hotkey already up, the wait would be over at once, before
    // the signal arrived.
    void deactivate(std::chrono::milliseconds at) {
        backend.emitDeactivated(path, recordingId, std::uint64_t(at.count()));
        ASSERT_TRUE(runEventLoopUntil([&] { return !source->isRecordingHotkeyDown(); }));
        GlobalHotkeyStack::settle();
    }

    // The source's function reads from the stack and the stack's installation returns the source.
    // The function must therefore not be called until the stack, declared after it, has been
    // built.
    std::shared_ptr<GlobalShortcutsHotkeySource> source = makeSource([this] {
        const ShortcutConfiguration recording = stack.service()
                                                    .hotkeyShortcutRoutingCoordinatorStore()
                                                    .coordinator()
                                                    ->recordingConfig();
        return GlobalHotkeyChord{recording.keyCode, recording.modifiers, false};
    });
    GlobalHotkeyStack stack{
        QString(), AppHotkeyEventTapCoordinator::sourceInstallation([this] { return source; })};
    QString path;
};

TEST_F(GlobalShortcutsHotkeyStackTest, ActivationsToggleHoldToTalkAndDoubleTap) {
    // Times count from the start of the case, not from the step before.
    struct Step {
        bool down;
        std::chrono::milliseconds at;
    };
    const struct {
        const char* name;
        HotkeyInteractionBehavior behavior;
        std::vector<Step> steps;
        QStringList calls;
    } cases[] = {
        {"toggle: each press toggles",
         HotkeyInteractionBehavior::toggle,
         {{true, 0ms}, {false, 80ms}, {true, 2000ms}, {false, 2080ms}},
         {"toggle", "toggle"}},
        {"automatic: released after 400 ms, it talked while held",
         HotkeyInteractionBehavior::automatic,
         {{true, 0ms}, {false, 400ms}},
         {"start", "stop"}},
        {"double tap: a second tap within the window toggles",
         HotkeyInteractionBehavior::doubleTap,
         {{true, 0ms}, {false, 50ms}, {true, 150ms}, {false, 200ms}},
         {"toggle"}},
    };
    install();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        stack.calls.clear();
        stack.setBehavior(testCase.behavior);
        std::chrono::milliseconds now = 0ms;
        for (const Step& step : testCase.steps) {
            // Advances by the difference between two steps. The toggle case moves the clock by 0,
            // 80, 1920 and 80 ms. The signals carry the case's own times, which begin at 0 again
            // each time, while this clock runs on from case to case.
            stack.clock().advance(step.at - now);
            now = step.at;
            if (step.down) {
                activate(step.at);
            } else {
                deactivate(step.at);
            }
        }
        // A second more lets anything still waiting on the clock come due before the calls are
        // compared, so that an extra start or toggle would show.
        stack.clock().advance(1s);
        GlobalHotkeyStack::settle();
        EXPECT_EQ(stack.calls, testCase.calls);
        // A case can end with the recording still on, as one toggle alone leaves it. The next case
        // has to begin with none.
        if (stack.recording()) {
            stack.setRecording(false);
        }
    }

    // Another program's session (or another of this one's) is not ours.
    stack.calls.clear();
    backend.emitActivated(path + QStringLiteral("_other"), recordingId, 9000);
    // The condition is never true, so the event loop runs for the full 50 ms. The tests use this
    // to give something unwanted the time to arrive before they check that it did not.
    runEventLoopUntil([] { return false; }, 50ms);
    EXPECT_TRUE(stack.calls.isEmpty());
}

TEST_F(GlobalShortcutsHotkeyStackTest, CancelDictationCancelsOnlyWhileRecordingWithNoPortalCall) {
    install();
    // The shortcuts travel with CreateSession itself, so the cancel shortcut can be checked
    // without a BindShortcuts call.
    const auto created = backend.callsOf("CreateSession").back();
    EXPECT_EQ(propertyOf(created, cancelId, "description"), "Cancel dictation");
    // Registered once, with no key of its own: Escape stays the apps'.
    EXPECT_EQ(preferredTriggerOf(created, cancelId), QString());
    EXPECT_TRUE(source->offersCancelShortcut());
    EXPECT_EQ(source->cancelTriggerDescription(), QString());

    // The user gave it a key in the desktop's settings.
    backend.emitShortcutsChanged(path, {{cancelId, {{"trigger_description", "Meta+Esc"}}}});
    ASSERT_TRUE(
        runEventLoopUntil([&] { return source->cancelTriggerDescription() == "Meta+Esc"; }));

    // Nothing records: dropped.
    backend.emitActivated(path, cancelId, 50);
    runEventLoopUntil([] { return false; }, 50ms);
    GlobalHotkeyStack::settle();
    EXPECT_TRUE(stack.calls.isEmpty());

    // Counted before the recording starts, so a portal call made at its start would show up as
    // well as one made at its end.
    const std::size_t callsBefore = backend.calls().size();
    stack.setRecording(true);
    // Counted after setRecording, so that the wait below ends on what the cancel signal causes and
    // not on anything the start wrote down.
    const qsizetype before = stack.calls.size();
    backend.emitActivated(path, cancelId, 100);
    ASSERT_TRUE(runEventLoopUntil([&] { return stack.calls.size() > before; }));
    EXPECT_EQ(stack.calls.last(), "cancelRecording");
    EXPECT_FALSE(stack.recording());
    // The recording came and went without a word to the portal.
    runEventLoopUntil([] { return false; }, 50ms);
    // Starting and cancelling a recording must not register or release a shortcut, so both the
    // calls and the sessions stay as they were.
    EXPECT_EQ(backend.calls().size(), callsBefore);
    EXPECT_TRUE(backend.closedSessions().isEmpty());
}

TEST_F(GlobalShortcutsHotkeySourceTest,
       OneSessionAcrossALaunchAndItsRecordingsAndABindOnlyWhenTheDesktopLacksOne) {
    using Desktop = FakeGlobalShortcutsBackend::Desktop;
    // On the dialog desktop the two dialogs are those of the first launch and of the changed
    // hotkey. The second launch between them shows none.
    const struct {
        const char* name;
        Desktop desktop;
        // Each launch: CreateSession, ListShortcuts, perhaps BindShortcuts.
        QStringList firstLaunch;
        QStringList hotkeyChanged;
        int dialogs;
    } cases[] = {
        {"Plasma 5.27: what CreateSession registers is listed, nothing is bound",
         Desktop::opensSettings,
         {"CreateSession", "ListShortcuts"},
         {"CreateSession", "ListShortcuts"},
         0},
        {"a dialog desktop: asked at the first launch and when the hotkey changes",
         Desktop::asksInDialog,
         {"CreateSession", "ListShortcuts", "BindShortcuts"},
         {"CreateSession", "ListShortcuts", "BindShortcuts"},
         2},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString token = testCase.desktop == Desktop::opensSettings
                                  ? QStringLiteral("dantrel_plasma")
                                  : QStringLiteral("dantrel_dialog");
        backend.behaveAs(testCase.desktop);
        // The backend keeps its calls and dialogs over both cases, so each case compares against
        // the counts from its start.
        const std::size_t callsBefore = backend.calls().size();
        const int dialogsBefore = backend.dialogsShown();
        // The sources hold a reference to this variable, so assigning it further down changes the
        // hotkey for the one running then.
        GlobalHotkeyChord recording = ctrlAltD;
        const std::vector<GlobalHotkeyChord> idle{ctrlAltD, logoF9};
        std::vector<GlobalHotkeyChord> recordingChords = idle;
        recordingChords.push_back(escapeWhileRecording);

        auto source = makeSource([&recording] { return recording; }, withToken(token));
        ASSERT_TRUE(source->start(idle, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        // Each round stands for one dictation: Escape joins the chords and leaves them again. The
        // exact list of calls compared below has no room for a call made by any of the six
        // changes.
        for (int dictation = 0; dictation < 3; ++dictation) {
            source->setChords(recordingChords);
            source->setChords(idle);
        }
        source->stop();
        // Launched again: the desktop has them all.
        source = makeSource([&recording] { return recording; }, withToken(token));
        ASSERT_TRUE(source->start(idle, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        runEventLoopUntil([] { return false; }, 50ms);
        QStringList expected = testCase.firstLaunch;
        expected << "CreateSession"
                 << "ListShortcuts";
        // By now the dialog desktop should have seen CreateSession, ListShortcuts, BindShortcuts,
        // CreateSession, ListShortcuts, and Plasma the same without the bind.
        EXPECT_EQ(methodsCalled().mid(qsizetype(callsBefore)), expected);

        // The recording hotkey changed in the settings: a new shortcut.
        recording = logoF9;
        const std::vector<GlobalHotkeyChord> changed{logoF9, ctrlShiftF9};
        source->setChords(changed);
        // The state alone won't do: it can still be bound from the old session right after
        // setChords. The new trigger shows that the new session is the one in use.
        ASSERT_TRUE(runEventLoopUntil([&] {
            return source->state() == State::bound &&
                   source->recordingTriggerDescription() == "LOGO+F9";
        }));
        expected << testCase.hotkeyChanged;
        EXPECT_EQ(methodsCalled().mid(qsizetype(callsBefore)), expected);
        EXPECT_EQ(backend.dialogsShown() - dialogsBefore, testCase.dialogs);
        EXPECT_EQ(backend.settingsOpened(), 0);
        source->stop();
    }
}

TEST_F(GlobalShortcutsHotkeySourceTest,
       ARefusedOrClosedBindingDeclinesWithItsReasonUntilTheNextStart) {
    using Reason = GlobalShortcutsHotkeySource::DeclineReason;
    enum class Fault { refuseSession, refuseBind, cancelBind, closeLater };
    const struct {
        const char* name;
        Fault fault;
        Reason reason;
    } cases[] = {
        {"the desktop refuses the session", Fault::refuseSession, Reason::refused},
        {"the desktop refuses the bind", Fault::refuseBind, Reason::refused},
        {"the user cancels the dialog", Fault::cancelBind, Reason::refused},
        {"the desktop closes the session", Fault::closeLater, Reason::closed},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The fault's number gives each case its own session, so a shortcut bound by an earlier
        // case can't make a bind unnecessary here.
        const QString token = QStringLiteral("dantrel_%1").arg(int(testCase.fault));
        problems.clear();
        listener.events.clear();
        const auto source = makeSource([] { return ctrlAltD; }, withToken(token));
        // Set in both directions, so a case that needs its session does not inherit a refusal.
        backend.refuseSessions(testCase.fault == Fault::refuseSession);
        if (testCase.fault == Fault::refuseBind) {
            backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::refuse);
        } else if (testCase.fault == Fault::cancelBind) {
            backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::cancel);
        }
        // Collects the reason as it stands at each bindingChanged. A listener of that signal must
        // already be able to read why the binding was declined, so the last entry has to be the
        // reason. The connection ends with the source, which is held by reference and not kept
        // alive by it.
        std::vector<std::optional<Reason>> reasons;
        QObject::connect(source.get(), &GlobalShortcutsHotkeySource::bindingChanged, source.get(),
                         [&] { reasons.push_back(source->declineReason()); });
        ASSERT_TRUE(source->start({ctrlAltD}, listener));
        // There is no session to close until the binding is done, so this fault has to come after
        // it.
        if (testCase.fault == Fault::closeLater) {
            ASSERT_TRUE(waitForState(*source, State::bound));
            backend.closeSession(sessionPathOf(token));
        }
        ASSERT_TRUE(waitForState(*source, State::declined));
        EXPECT_EQ(source->declineReason(), testCase.reason);
        EXPECT_EQ(reasons.back(), testCase.reason);
        // The backend also records the calls it refuses, so the path is found even when no session
        // came of it. Starting again under the same token leads to the same path, which is why it
        // still serves below.
        const QString path = sessionPathOf(token);
        // Nothing more: no call while it runs, no events, nothing said.
        const std::size_t callsBefore = backend.calls().size();
        // New chords, a restore and an activation each give the source a reason to act. While
        // declined it must answer none of them with a portal call or an event.
        source->setChords({ctrlAltD, escapeWhileRecording});
        source->restore();
        backend.emitActivated(path, recordingId, 5);
        runEventLoopUntil([] { return false; }, 50ms);
        EXPECT_EQ(backend.calls().size(), callsBefore);
        EXPECT_TRUE(problems.isEmpty());
        EXPECT_TRUE(listener.events.isEmpty());
        // Declined is a settled state and not a failure: the source still counts as healthy, and
        // its reason is read from declineReason and not reported as a problem.
        EXPECT_TRUE(source->isHealthy());

        // Takes both faults back for the new start. The bind answer is not set at the top of the
        // loop, so without this the next case would inherit it.
        backend.refuseSessions(false);
        backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::bind);
        // The same source comes out of its declined state through start.
        ASSERT_TRUE(source->start({ctrlAltD}, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        EXPECT_EQ(source->declineReason(), std::nullopt);
        backend.emitActivated(path, recordingId, 6);
        ASSERT_TRUE(runEventLoopUntil([&] { return !listener.events.isEmpty(); }));
        // Exactly one event: the activation sent while the source was declined was dropped, not
        // kept for later.
        EXPECT_EQ(listener.events, QStringList{"down 2/786432"});
        source->stop();
    }
}

TEST_F(GlobalShortcutsHotkeySourceTest, APortalRestartMakesTheSessionAgainWithNoBindAndNoWindow) {
    const struct {
        const char* name;
        FakeGlobalShortcutsBackend::Desktop desktop;
        bool backendRestarts;
        bool frontendRestarts;
    } cases[] = {
        {"the frontend restarts", FakeGlobalShortcutsBackend::Desktop::asksInDialog, false, true},
        {"the backend restarts without a Closed, and the frontend with it",
         FakeGlobalShortcutsBackend::Desktop::opensSettings, true, true},
        {"the backend alone restarts without a Closed",
         FakeGlobalShortcutsBackend::Desktop::opensSettings, true, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        backend.behaveAs(testCase.desktop);
        listener.events.clear();
        // The two flags make the tokens dantrel_restart01, dantrel_restart11 and
        // dantrel_restart10, one for each case.
        const QString token = QStringLiteral("dantrel_restart%1%2")
                                  .arg(int(testCase.backendRestarts))
                                  .arg(int(testCase.frontendRestarts));
        const auto source = makeSource([] { return ctrlAltD; }, withToken(token));
        ASSERT_TRUE(source->start({ctrlAltD}, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        // Counted once the source is bound, so the calls and windows of the first binding are not
        // taken for effects of the restart.
        const std::size_t created = backend.callsOf("CreateSession").size();
        const std::size_t binds = backend.callsOf("BindShortcuts").size();
        // Dialogs and settings windows are added up, since neither kind may open because of a
        // restart.
        const int windows = backend.dialogsShown() + backend.settingsOpened();
        if (testCase.backendRestarts) {
            ASSERT_TRUE(backend.restart());
        }
        if (testCase.frontendRestarts) {
            ASSERT_TRUE(bus.stopFrontend());
        }
        // The new CreateSession has to be awaited before the state. Right after the restart the
        // source may still say bound for the session it lost, and the wait for bound would then
        // end too early.
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return backend.callsOf("CreateSession").size() == created + 1; }));
        ASSERT_TRUE(waitForState(*source, State::bound));
        // The desktop still has the shortcut, so the new session needs no bind, not even on the
        // desktop that asked in a dialog the first time.
        EXPECT_EQ(backend.callsOf("BindShortcuts").size(), binds);
        EXPECT_EQ(backend.dialogsShown() + backend.settingsOpened(), windows);
        const QString path = sessionPathOf(token);
        // Both signals go out without a wait between them. They have to arrive as two events in
        // the order they were sent.
        backend.emitActivated(path, recordingId, 7);
        backend.emitDeactivated(path, recordingId, 9);
        ASSERT_TRUE(runEventLoopUntil([&] { return listener.events.size() == 2; }));
        EXPECT_EQ(listener.events, (QStringList{"down 2/786432", "up 2/786432"}));
        EXPECT_TRUE(problems.isEmpty());
        source->stop();
    }
}

TEST_F(GlobalShortcutsHotkeySourceTest,
       AFrontendRestartClosesTheSessionTheBackendStillHoldsAndMakesItAgainUnderTheSameToken) {
    // xdg-desktop-portal-kde keeps the session of a frontend that died.
    backend.behaveAs(FakeGlobalShortcutsBackend::Desktop::opensSettings);
    // The backend now turns down a session at a path it still holds, and the source wants the same
    // token again. It can be bound a second time at that path if the old session has been closed
    // first.
    backend.refuseSessionsAtHeldPaths(true);
    const QString token = QStringLiteral("dantrel_held");
    const auto source = makeSource([] { return ctrlAltD; }, withToken(token));
    ASSERT_TRUE(source->start({ctrlAltD}, listener));
    ASSERT_TRUE(waitForState(*source, State::bound));
    const QString heldPath = sessionPathOf(token);
    const std::size_t created = backend.callsOf("CreateSession").size();

    ASSERT_TRUE(bus.stopFrontend());
    // One CreateSession is awaited: closing the held session comes before the attempt, not after a
    // refused one.
    ASSERT_TRUE(
        runEventLoopUntil([&] { return backend.callsOf("CreateSession").size() == created + 1; }));
    ASSERT_TRUE(waitForState(*source, State::bound));
    EXPECT_TRUE(backend.closedSessions().contains(heldPath));
    // The same path: the desktop's group of shortcuts keeps its name.
    EXPECT_EQ(sessionPathOf(token), heldPath);
    // Counts from the start of the test, so neither the first binding nor the one after the
    // restart used BindShortcuts.
    EXPECT_EQ(backend.callsOf("BindShortcuts").size(), 0U);
    backend.emitActivated(heldPath, recordingId, 7);
    backend.emitDeactivated(heldPath, recordingId, 9);
    ASSERT_TRUE(runEventLoopUntil([&] { return listener.events.size() == 2; }));
    EXPECT_EQ(listener.events, (QStringList{"down 2/786432", "up 2/786432"}));
    EXPECT_TRUE(problems.isEmpty());
    source->stop();
}

TEST_F(GlobalShortcutsHotkeySourceTest,
       ASessionRefusedAfterARestartIsAskedForAgainByTheClockUnderTokensOfItsOwn) {
    const GlobalShortcutsHotkeySource::Config defaults;
    // The number at the end of a token is the attempt since the restart: after one refusal the
    // second attempt succeeds as dantrel_retry1_2, after three the fourth as dantrel_retry3_4. The
    // last case refuses the attempt right after the restart and each of the restartRetries that
    // follow.
    const struct {
        const char* name;
        // How many CreateSessions the desktop refuses after the restart.
        int refusals;
        // How the source ends: bound under this token, or declined.
        const char* boundToken;
    } cases[] = {
        {"one refusal, bound at the first retry", 1, "dantrel_retry1_2"},
        {"three refusals, bound at the last retry", 3, "dantrel_retry3_4"},
        {"refused at every retry: the source declines", defaults.restartRetries + 1, nullptr},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        listener.events.clear();
        // The bound tokens in the table are built on this one, so the two have to change together.
        const QString token = QStringLiteral("dantrel_retry%1").arg(testCase.refusals);
        const auto source = makeSource([] { return ctrlAltD; }, withToken(token));
        ASSERT_TRUE(source->start({ctrlAltD}, listener));
        ASSERT_TRUE(waitForState(*source, State::bound));
        std::size_t created = backend.callsOf("CreateSession").size();

        // Has to come before the frontend stops, so that the very first attempt after the restart
        // is already refused.
        backend.refuseSessions(true);
        ASSERT_TRUE(bus.stopFrontend());
        // Follows the delay the source should be using: with a first delay of d, the retries come
        // after d, 2d and 4d.
        auto delay = defaults.firstRetryDelay;
        for (int refusal = 1; refusal <= testCase.refusals; ++refusal) {
            SCOPED_TRACE(refusal);
            ASSERT_TRUE(runEventLoopUntil(
                [&] { return backend.callsOf("CreateSession").size() == created + 1; }));
            ++created;
            // The last retry has been refused too. There is no further attempt to advance the
            // clock for, and the source should now decline.
            if (refusal > defaults.restartRetries) {
                break;
            }
            // Still on the portal's road while it waits for the clock.
            runEventLoopUntil([] { return false; }, 50ms);
            EXPECT_EQ(source->state(), State::binding);
            // 50 ms of real time have passed while the manual clock stood still. No new call shows
            // that the retry waits for the clock given to the source.
            EXPECT_EQ(backend.callsOf("CreateSession").size(), created);
            // Lifted after the last wanted refusal was counted and before the clock moves on, so
            // exactly the next attempt gets through.
            if (refusal == testCase.refusals) {
                backend.refuseSessions(false);
            }
            // Stops one millisecond short of the delay, where no attempt may come yet. The
            // millisecond below completes it, and the next round waits for the attempt. This pins
            // the delay from both sides.
            clock.advance(delay - 1ms);
            runEventLoopUntil([] { return false; }, 20ms);
            EXPECT_EQ(backend.callsOf("CreateSession").size(), created);
            clock.advance(1ms);
            delay *= 2;
        }
        if (testCase.boundToken == nullptr) {
            ASSERT_TRUE(waitForState(*source, State::declined));
            EXPECT_EQ(source->declineReason(), GlobalShortcutsHotkeySource::DeclineReason::refused);
            // The loop ended before it could lift the refusal, so it is done here, and the backend
            // does not go on refusing after this case.
            backend.refuseSessions(false);
        } else {
            ASSERT_TRUE(waitForState(*source, State::bound));
            // Asks for the session under the numbered token. The activation then goes to that
            // path, which shows that the source listens at the new session and not at the one it
            // lost.
            const QString path = sessionPathOf(QString::fromLatin1(testCase.boundToken));
            ASSERT_FALSE(path.isEmpty());
            backend.emitActivated(path, recordingId, 7);
            ASSERT_TRUE(runEventLoopUntil([&] { return listener.events.size() == 1; }));
        }
        source->stop();
    }
}

TEST(HotkeyRoadChoiceTest, TheSessionAndThePortalChooseTheRoad) {
    // The first argument says whether the session is Wayland, the second whether the portal offers
    // GlobalShortcuts. Outside Wayland the second makes no difference.
    EXPECT_EQ(hotkeyRoadFor(false, true), HotkeyRoad::x11KeyGrab);
    EXPECT_EQ(hotkeyRoadFor(false, false), HotkeyRoad::x11KeyGrab);
    EXPECT_EQ(hotkeyRoadFor(true, true), HotkeyRoad::desktopShortcutPortal);
    EXPECT_EQ(hotkeyRoadFor(true, false), HotkeyRoad::compositorKeyBinding);

    // The same choice with real buses: the portal's answer now comes from a frontend that has the
    // backend, lacks it, or is not there at all. A missing interface and a missing frontend both
    // lead to the compositor's key bindings.
    const struct {
        const char* name;
        bool waylandSession;
        PrivatePortalBus::Backend backend;
        PrivatePortalBus::Frontend frontend;
        HotkeyRoad road;
    } cases[] = {
        {"Wayland, a portal with GlobalShortcuts", true, PrivatePortalBus::Backend::globalShortcuts,
         PrivatePortalBus::Frontend::activatable, HotkeyRoad::desktopShortcutPortal},
        {"Wayland, a portal without GlobalShortcuts", true,
         PrivatePortalBus::Backend::remoteDesktop, PrivatePortalBus::Frontend::activatable,
         HotkeyRoad::compositorKeyBinding},
        {"Wayland, a portal with no backend", true, PrivatePortalBus::Backend::none,
         PrivatePortalBus::Frontend::activatable, HotkeyRoad::compositorKeyBinding},
        {"Wayland, no portal frontend", true, PrivatePortalBus::Backend::globalShortcuts,
         PrivatePortalBus::Frontend::absent, HotkeyRoad::compositorKeyBinding},
        {"X11, whatever the portal offers", false, PrivatePortalBus::Backend::globalShortcuts,
         PrivatePortalBus::Frontend::activatable, HotkeyRoad::x11KeyGrab},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const PrivatePortalBus bus(QStringLiteral("dantrelroadtest"), testCase.backend,
                                   testCase.frontend);
        ASSERT_EQ(bus.failure(), QString());
        DesktopPortalFrontend frontend(bus.connect(), AppBranding::desktopApplicationId);
        std::optional<HotkeyRoad> road;
        // The choice comes through the callback, since the portal may have to be asked first. The
        // frontend has to stay alive until then.
        HotkeyRoadChoice::choose(testCase.waylandSession, &frontend,
                                 [&road](HotkeyRoad chosen) { road = chosen; });
        // Each case has a new bus, where the answer can depend on a frontend that must first start
        // or turn out to be absent, so the wait may last up to 10 s.
        ASSERT_TRUE(runEventLoopUntil([&] { return road.has_value(); }, 10s));
        EXPECT_EQ(*road, testCase.road);
    }
    std::optional<HotkeyRoad> withoutFrontend;
    HotkeyRoadChoice::choose(true, nullptr, [&](HotkeyRoad chosen) { withoutFrontend = chosen; });
    // Checked without running the event loop: with no frontend there is nobody to ask, so the
    // callback has to run inside choose. Had it not run, the empty optional would differ from the
    // expected road.
    EXPECT_EQ(withoutFrontend, HotkeyRoad::compositorKeyBinding);
}

} // namespace
} // namespace globalShortcutsHotkeySourceTests
} // namespace velmora
