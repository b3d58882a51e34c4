/*
 * Runs real portal sessions against a recording desktop backend on a private bus and checks both
 * ends: what the session reports to its caller and listener, and which calls reach the desktop.
 * The fixture owns the bus, backend, clock and program connection; each test makes a session over
 * them, starts it, then has the backend emit signals or change its answers. Signals and answers
 * arrive through the event loop, so a test waits for a result before it checks it. The session
 * path ends in the token given at creation, which lets a later session take up the shortcuts the
 * desktop kept for an earlier one. The last test puts the hotkey coordinators behind the session
 * and moves a manual clock to play out holds and taps.
 */
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsPortalSession.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyInteractionCoordinator.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCoreTests/Shortcuts/Hotkeys/HotkeyEventScript.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {
namespace globalShortcutsPortalSessionTests {
namespace {

using dantrel::test::ManualClock;
using dantrel::test::runEventLoopUntil;
using test::FakeGlobalShortcutsBackend;
using test::PrivatePortalBus;
using Outcome = GlobalShortcutsPortalSession::StartOutcome;
using namespace std::chrono_literals;

// Writes down what a session reports: "activated:<id>@<ms>",
// "deactivated:<id>@<ms>", "changed:<id>=<trigger>", "closed".
class RecordingListener final : public GlobalShortcutsPortalSession::Listener {
public:
    void shortcutActivated(const QString& id, std::uint64_t timestampMs) override {
        events.append(QStringLiteral("activated:%1@%2").arg(id).arg(timestampMs));
    }
    void shortcutDeactivated(const QString& id, std::uint64_t timestampMs) override {
        events.append(QStringLiteral("deactivated:%1@%2").arg(id).arg(timestampMs));
    }
    // Adds one entry per shortcut, so one report can raise the event count by several, and an
    // empty report leaves no trace.
    void shortcutsChanged(const std::vector<BoundGlobalShortcut>& shortcuts) override {
        for (const BoundGlobalShortcut& shortcut : shortcuts) {
            events.append(
                QStringLiteral("changed:%1=%2").arg(shortcut.id, shortcut.triggerDescription));
        }
    }
    void sessionClosed() override { events.append(QStringLiteral("closed")); }

    // Entries stay in order of arrival and are not cleared between sessions, so a listener used
    // for two sessions in turn holds the events of both.
    QStringList events;
};

// Hands a session's events to the registered-hotkey coordinator, as the
// hotkey source does.
class CoordinatorListener final : public GlobalShortcutsPortalSession::Listener {
public:
    explicit CoordinatorListener(AppStoreHotkeyCoordinator& coordinator)
        : coordinator_(coordinator) {}
    // The id is passed on unchanged, so the session must have been started with the ids the
    // coordinator handed out at registration.
    void shortcutActivated(const QString& id, std::uint64_t timestampMs) override {
        coordinator_.activated(id, timestampMs);
    }
    void shortcutDeactivated(const QString& id, std::uint64_t timestampMs) override {
        coordinator_.deactivated(id, timestampMs);
    }
    void shortcutsChanged(const std::vector<BoundGlobalShortcut>&) override {}
    void sessionClosed() override {}

private:
    // Not owned. The coordinator has to outlive this listener, and the listener has to outlive the
    // session that reports to it, so they are declared in that order where they are used.
    AppStoreHotkeyCoordinator& coordinator_;
};

// The order matters: tests compare whole lists against it and take the first entry to be
// "dictate". Triggers use the portal's shortcut syntax, in which LOGO is the Super key.
const std::vector<GlobalShortcutRequest> dictationShortcuts{
    {QStringLiteral("dictate"), QStringLiteral("Start and stop dictation"),
     QStringLiteral("CTRL+ALT+d")},
    {QStringLiteral("command"), QStringLiteral("Command mode"), QStringLiteral("LOGO+F9")},
};

// Cuts recorded shortcuts down to id and preferred trigger, in order, so a comparison does not
// depend on their other properties. A shortcut without a preferred trigger gives an empty string.
std::vector<std::pair<QString, QString>>
idsAndTriggers(const std::vector<FakeGlobalShortcutsBackend::Shortcut>& shortcuts) {
    std::vector<std::pair<QString, QString>> pairs;
    for (const auto& shortcut : shortcuts) {
        pairs.emplace_back(shortcut.id, shortcut.properties.value("preferred_trigger").toString());
    }
    return pairs;
}

// The real portal frontend on a bus of the test's own, with the tests'
// GlobalShortcuts backend behind it, and the program on a connection of its
// own.
class GlobalShortcutsPortalSessionTest : public testing::Test {
protected:
    // The backend kind is a parameter so that a derived fixture can reuse the whole setup with a
    // bus that offers a different portal.
    explicit GlobalShortcutsPortalSessionTest(
        PrivatePortalBus::Backend backendKind = PrivatePortalBus::Backend::globalShortcuts)
        : bus(QStringLiteral("dantrelshortcutstest"), backendKind) {}

    void SetUp() override {
        // An empty failure text means the bus came up. A fatal assertion here keeps the test body
        // from running, so a broken bus shows its own message instead of a string of timeouts.
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(backend.isOnBus());
    }

    // Creates the session without starting it. The listener is taken by reference and must outlive
    // the result. Two sessions alive together on this connection need different tokens, because
    // the token is what tells their paths apart.
    std::unique_ptr<GlobalShortcutsPortalSession>
    makeSession(GlobalShortcutsPortalSession::Listener& sessionListener,
                QString token = QStringLiteral("dantrel_hotkeys")) {
        GlobalShortcutsPortalSession::Config config;
        config.sessionHandleToken = std::move(token);
        return std::make_unique<GlobalShortcutsPortalSession>(frontend, clock, config,
                                                              sessionListener);
    }

    // Turns the asynchronous start into a blocking call by running the event loop until the
    // callback has stored its answer. The result is empty if the wait ends with no answer, which
    // is different from an answer that reports a refusal.
    std::optional<GlobalShortcutsPortalSession::StartResult>
    start(GlobalShortcutsPortalSession& session,
          std::vector<GlobalShortcutRequest> shortcuts = dictationShortcuts) {
        std::optional<GlobalShortcutsPortalSession::StartResult> result;
        session.start(std::move(shortcuts),
                      [&result](const GlobalShortcutsPortalSession::StartResult& answer) {
                          result = answer;
                      });
        runEventLoopUntil([&] { return result.has_value(); });
        return result;
    }

    // Takes the list by reference so that entries added during the wait are seen. The count is the
    // total in the list, including events from before the call, not the number of new ones.
    bool waitForEvents(const QStringList& events, qsizetype count) {
        return runEventLoopUntil([&] { return events.size() >= count; });
    }

    // Members are built in the order of declaration, and the order is needed: the backend and the
    // program connection are made from the bus, and the frontend from the connection.
    PrivatePortalBus bus;
    FakeGlobalShortcutsBackend backend{bus};
    // Stands still until a test advances it, so real time spent in the event loop does not move
    // anything that is timed against it.
    ManualClock clock;
    QDBusConnection programConnection = bus.connect();
    DesktopPortalFrontend frontend{programConnection, AppBranding::desktopApplicationId};
    RecordingListener listener;
};

TEST_F(GlobalShortcutsPortalSessionTest,
       BindsTheShortcutsUnderTheStableTokenInCreateSessionAndBindShortcuts) {
    // A desktop that reads only BindShortcuts, asked for the first time.
    const auto session = makeSession(listener);
    const auto result = start(*session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::bound) << result->failure.toStdString();
    // No trigger description has been set on the backend, so each preferred trigger comes back as
    // the description, in the order of the request.
    EXPECT_EQ(result->shortcuts, (std::vector<BoundGlobalShortcut>{
                                     {"dictate", "Start and stop dictation", "CTRL+ALT+d"},
                                     {"command", "Command mode", "LOGO+F9"},
                                 }));
    EXPECT_TRUE(session->isBound());
    EXPECT_EQ(session->portalVersion(), 1u);

    // The portal builds the caller part of the path from the unique bus name, without the colon
    // and with dots as underscores. A connection named ":1.42" becomes "1_42", and the path ends
    // in "/session/1_42/dantrel_hotkeys".
    const QString caller = programConnection.baseService().mid(1).replace(u'.', u'_');
    const QString expectedPath =
        "/org/freedesktop/portal/desktop/session/" + caller + "/dantrel_hotkeys";
    EXPECT_EQ(session->sessionPath(), expectedPath);
    // The counts are fatal assertions because front() on an empty list is undefined.
    ASSERT_EQ(backend.callsOf("CreateSession").size(), 1u);
    ASSERT_EQ(backend.callsOf("BindShortcuts").size(), 1u);
    const auto created = backend.callsOf("CreateSession").front();
    const auto bound = backend.callsOf("BindShortcuts").front();
    EXPECT_EQ(created.sessionPath, expectedPath);
    EXPECT_EQ(bound.sessionPath, expectedPath);
    const std::vector<std::pair<QString, QString>> expected{{"dictate", "CTRL+ALT+d"},
                                                            {"command", "LOGO+F9"}};
    EXPECT_EQ(idsAndTriggers(bound.shortcuts), expected);
    EXPECT_EQ(bound.shortcuts.front().properties.value("description"),
              QVariant("Start and stop dictation"));
    // This frontend hands CreateSession's shortcuts on to the desktop, where
    // KDE Plasma 5.27 reads them.
    EXPECT_EQ(idsAndTriggers(created.shortcuts), expected);
    // Bound only after the desktop listed none of them.
    const std::vector<QString> methods{"CreateSession", "ListShortcuts", "BindShortcuts"};
    // Compares the whole call sequence, so an extra call or a bind sent before the listing fails
    // as well as a missing one.
    std::vector<QString> called;
    for (const auto& call : backend.calls()) {
        called.push_back(call.method);
    }
    EXPECT_EQ(called, methods);
}

// Each launch is a new session under the case's token, while the backend keeps what it learned
// from the launches before. In the last case the first launch binds two shortcuts, the second
// binds because "cancel" is not listed yet, and the third finds all three listed: two binds and
// two dialogs.
TEST_F(GlobalShortcutsPortalSessionTest, TheDesktopIsAskedToBindOnlyWhatItDoesNotListYet) {
    using Desktop = FakeGlobalShortcutsBackend::Desktop;
    std::vector<GlobalShortcutRequest> withAnother = dictationShortcuts;
    // Has no preferred trigger, so the request adds an id without suggesting keys for it.
    withAnother.push_back({"cancel", "Cancel dictation", {}});
    const struct {
        const char* name;
        Desktop desktop;
        // The shortcuts of each launch in turn.
        std::vector<std::vector<GlobalShortcutRequest>> launches;
        std::size_t binds;
        int dialogs;
    } cases[] = {
        {"Plasma 5.27 registers CreateSession's shortcuts and is never asked",
         Desktop::opensSettings,
         {dictationShortcuts, dictationShortcuts, withAnother},
         0,
         0},
        {"a dialog desktop asks at the first launch only",
         Desktop::asksInDialog,
         {dictationShortcuts, dictationShortcuts, dictationShortcuts},
         1,
         1},
        {"a dialog desktop asks again for a shortcut it does not have",
         Desktop::asksInDialog,
         {dictationShortcuts, withAnother, withAnother},
         2,
         2},
    };
    int caseNumber = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A token of its own: what the desktop keeps under it is new.
        const QString token = QStringLiteral("dantrel_case%1").arg(++caseNumber);
        backend.behaveAs(testCase.desktop);
        // The backend counts over the whole test, so each case is judged by the difference from
        // here on.
        const std::size_t bindsBefore = backend.callsOf("BindShortcuts").size();
        const int dialogsBefore = backend.dialogsShown();
        for (const auto& shortcuts : testCase.launches) {
            // Declared before the session so that it is destroyed after it. Both go at the end of
            // the round, which ends one launch before the next one reuses the token.
            RecordingListener launchListener;
            const auto session = makeSession(launchListener, token);
            const auto result = start(*session, shortcuts);
            ASSERT_TRUE(result);
            ASSERT_EQ(result->outcome, Outcome::bound);
            EXPECT_EQ(result->shortcuts.size(), shortcuts.size());
            // Bound either way: the desktop's activations arrive.
            backend.emitActivated(session->sessionPath(), "dictate", 10);
            ASSERT_TRUE(waitForEvents(launchListener.events, 1));
        }
        EXPECT_EQ(backend.callsOf("BindShortcuts").size() - bindsBefore, testCase.binds);
        EXPECT_EQ(backend.dialogsShown() - dialogsBefore, testCase.dialogs);
        // Compared with the running total rather than a difference, because no start in any case
        // may open the settings.
        EXPECT_EQ(backend.settingsOpened(), 0);
    }
}

TEST_F(GlobalShortcutsPortalSessionTest, ARefusedSessionIsReportedAsRefused) {
    // The refusal comes at CreateSession, the first step, so the start has to end there and no
    // bind may follow.
    backend.refuseSessions(true);
    const auto session = makeSession(listener);
    const auto result = start(*session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::refused);
    EXPECT_FALSE(session->isBound());
    EXPECT_TRUE(backend.callsOf("BindShortcuts").empty());
}

// Both sessions share one connection and one frontend, so the session path in a signal is what
// decides whose listener hears it.
TEST_F(GlobalShortcutsPortalSessionTest,
       ActivatedAndDeactivatedOfThisSessionReachTheListenerAndOtherSessionsAreIgnored) {
    const auto session = makeSession(listener);
    ASSERT_EQ(start(*session)->outcome, Outcome::bound);
    RecordingListener otherListener;
    const auto other = makeSession(otherListener, QStringLiteral("dantrel_other"));
    ASSERT_EQ(start(*other, {{"cancel", "Cancel", "Escape"}})->outcome, Outcome::bound);

    // The other session's activation is sent between the two of this one, so a session that
    // ignored the path would show a third entry in the exact comparison below.
    backend.emitActivated(session->sessionPath(), "dictate", 1000);
    backend.emitActivated(other->sessionPath(), "cancel", 1100);
    backend.emitDeactivated(session->sessionPath(), "dictate", 1400);
    ASSERT_TRUE(waitForEvents(listener.events, 2));
    ASSERT_TRUE(waitForEvents(otherListener.events, 1));
    EXPECT_EQ(listener.events, (QStringList{"activated:dictate@1000", "deactivated:dictate@1400"}));
    EXPECT_EQ(otherListener.events, QStringList{"activated:cancel@1100"});
}

// A refused bind and a bind the user cancels are different answers from the desktop, but the
// session reports both as refused.
TEST_F(GlobalShortcutsPortalSessionTest,
       ARefusedBindIsReportedOnceClosesTheSessionAndTheNextStartBindsUnderTheSameToken) {
    const struct {
        FakeGlobalShortcutsBackend::BindAnswer answer;
        const char* name;
    } cases[] = {{FakeGlobalShortcutsBackend::BindAnswer::refuse, "refused"},
                 {FakeGlobalShortcutsBackend::BindAnswer::cancel, "cancelled"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString token = QStringLiteral("dantrel_%1").arg(testCase.name);
        backend.answerBindWith(testCase.answer);
        int reports = 0;
        // Read before the start, so a close that arrives before the wait for it begins is still
        // counted.
        const qsizetype closedBefore = backend.closedSessions().size();
        auto session = makeSession(listener, token);
        // Calls start directly instead of through the fixture's helper because the callbacks have
        // to be counted: a second report would be lost in an optional, but here it makes the count
        // 2.
        session->start(dictationShortcuts,
                       [&reports](const GlobalShortcutsPortalSession::StartResult& result) {
                           ++reports;
                           EXPECT_EQ(result.outcome, Outcome::refused);
                       });
        ASSERT_TRUE(runEventLoopUntil([&] { return reports > 0; }));
        EXPECT_FALSE(session->isBound());
        // Closed at the portal, so the token is free for the next start.
        ASSERT_TRUE(
            runEventLoopUntil([&] { return backend.closedSessions().size() > closedBefore; }));
        // A late activation for the path that was just closed. It must not reach the listener.
        backend.emitActivated(backend.callsOf("BindShortcuts").back().sessionPath, "dictate", 5);
        // The condition is never true, so the loop runs for the full 50 ms and gives an unwanted
        // event or second report time to arrive before the checks.
        runEventLoopUntil([] { return false; }, 50ms);
        EXPECT_EQ(reports, 1);
        // Both cases share this listener. The successful start that ends the first case emits no
        // activation, so the list must still be empty in the second.
        EXPECT_TRUE(listener.events.isEmpty());

        backend.answerBindWith(FakeGlobalShortcutsBackend::BindAnswer::bind);
        // The assignment destroys the refused session before the new one is started under its
        // token.
        session = makeSession(listener, token);
        EXPECT_EQ(start(*session)->outcome, Outcome::bound);
        EXPECT_TRUE(session->sessionPath().endsWith(u'/' + token));
    }
}

TEST_F(GlobalShortcutsPortalSessionTest,
       ASessionTheDesktopClosesIsReportedOnceAndANewOneIsBoundWithoutAsking) {
    auto session = makeSession(listener);
    ASSERT_EQ(start(*session)->outcome, Outcome::bound);
    // Copied while the session is bound, because the path is needed after the close, both to send
    // a late activation and to compare with the next session's path.
    const QString path = session->sessionPath();

    backend.closeSession(path);
    ASSERT_TRUE(waitForEvents(listener.events, 1));
    backend.emitActivated(path, "dictate", 7);
    runEventLoopUntil([] { return false; }, 50ms);
    EXPECT_EQ(listener.events, QStringList{"closed"});
    EXPECT_FALSE(session->isBound());

    session = makeSession(listener);
    ASSERT_EQ(start(*session)->outcome, Outcome::bound);
    // The connection and the token are the same as before, so the path has to be the same too.
    EXPECT_EQ(session->sessionPath(), path);
    // The desktop lists what the user bound before.
    EXPECT_EQ(backend.callsOf("BindShortcuts").size(), 1u);
    backend.emitActivated(path, "dictate", 9);
    // The listener still holds "closed" from the first session, so the new activation is the
    // second entry.
    ASSERT_TRUE(waitForEvents(listener.events, 2));
    EXPECT_EQ(listener.events.last(), "activated:dictate@9");
}

TEST_F(GlobalShortcutsPortalSessionTest,
       ListsTheDesktopsTriggerDescriptionsAndChangingBindsAgainBeforeVersionTwo) {
    // Set before the start so that the desktop's wording, "Ctrl+Alt+D", differs from the requested
    // "CTRL+ALT+d" and the listing shows which of the two is reported.
    backend.describeTrigger("dictate", "Ctrl+Alt+D");
    const auto session = makeSession(listener);
    ASSERT_EQ(start(*session)->outcome, Outcome::bound);

    // The outer optional tells whether the callback has run, the inner one whether it was given a
    // list. This keeps "no answer yet" apart from "answered without a list".
    std::optional<std::optional<std::vector<BoundGlobalShortcut>>> listed;
    session->listShortcuts([&listed](const auto& shortcuts) { listed = shortcuts; });
    ASSERT_TRUE(runEventLoopUntil([&] { return listed.has_value(); }));
    ASSERT_TRUE(listed->has_value());
    EXPECT_EQ(**listed, (std::vector<BoundGlobalShortcut>{
                            {"dictate", "Start and stop dictation", "Ctrl+Alt+D"},
                            {"command", "Command mode", "LOGO+F9"},
                        }));

    // Frontend 1.16 has GlobalShortcuts version 1: no ConfigureShortcuts.
    backend.describeTrigger("dictate", "Meta+D");
    std::optional<bool> accepted;
    session->changeShortcuts([&accepted](bool answer) { accepted = answer; });
    ASSERT_TRUE(runEventLoopUntil([&] { return accepted.has_value(); }));
    EXPECT_TRUE(*accepted);
    // One bind comes from the start and one from the change.
    EXPECT_EQ(backend.callsOf("BindShortcuts").size(), 2u);
    // Looks for one entry instead of comparing the list, since a report may also name "command".
    // There is no wait here, so the change has to reach the listener no later than the answer to
    // the caller.
    EXPECT_TRUE(listener.events.contains("changed:dictate=Meta+D"));

    // A change that starts at the desktop, with no request from the session. It must be reported
    // through the same listener call.
    backend.emitShortcutsChanged(session->sessionPath(),
                                 {{"dictate", {{"trigger_description", "F12"}}}});
    ASSERT_TRUE(runEventLoopUntil([&] { return listener.events.contains("changed:dictate=F12"); }));
}

// The same frontend with no GlobalShortcuts backend: the portal is not
// offered, and the session says so without a call.
class GlobalShortcutsPortalAbsentTest : public GlobalShortcutsPortalSessionTest {
protected:
    GlobalShortcutsPortalAbsentTest()
        : GlobalShortcutsPortalSessionTest(PrivatePortalBus::Backend::remoteDesktop) {}
};

// The fixture's setup still requires the recording backend to be on the bus, so it could note a
// call if one came. That gives the empty call list its meaning.
TEST_F(GlobalShortcutsPortalAbsentTest, AFrontendWithoutGlobalShortcutsIsReportedAsNotOffered) {
    const auto session = makeSession(listener);
    const auto result = start(*session);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, Outcome::notOffered);
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_FALSE(session->isBound());
}

// The registered-hotkey coordinator over the portal: the desktop's
// Activated and Deactivated drive the interaction planner as key-down and
// key-up do.
TEST_F(GlobalShortcutsPortalSessionTest, DesktopActivationsDriveTheRecordingAsKeyPressesDo) {
    struct Step {
        enum class Kind { activate, deactivate, advance } kind;
        // Time since the start of the case, not since the previous step. Steps must be in rising
        // order, because the clock is moved by the difference.
        std::chrono::milliseconds at;
    };
    using Kind = Step::Kind;
    const struct {
        const char* name;
        HotkeyInteractionBehavior behavior;
        std::vector<Step> steps;
        // The actions expected, in order. In the double tap cases the second press comes 150 ms
        // after the first and gives one toggle, or 900 ms after it and gives none.
        QStringList calls;
    } cases[] = {
        {"toggle: each press toggles",
         HotkeyInteractionBehavior::toggle,
         {{Kind::activate, 0ms},
          {Kind::deactivate, 80ms},
          {Kind::activate, 2000ms},
          {Kind::deactivate, 2080ms}},
         {"toggle", "toggle"}},
        {"automatic: a 400 ms hold talks while held",
         HotkeyInteractionBehavior::automatic,
         {{Kind::activate, 0ms}, {Kind::advance, 400ms}, {Kind::deactivate, 400ms}},
         {"start", "stop"}},
        {"push to talk: press starts, release stops",
         HotkeyInteractionBehavior::pushToTalk,
         {{Kind::activate, 0ms}, {Kind::advance, 400ms}, {Kind::deactivate, 400ms}},
         {"start", "stop"}},
        {"double tap: a second tap within the window toggles",
         HotkeyInteractionBehavior::doubleTap,
         {{Kind::activate, 0ms},
          {Kind::deactivate, 50ms},
          {Kind::activate, 150ms},
          {Kind::deactivate, 200ms}},
         {"toggle"}},
        {"double tap: taps too far apart do nothing",
         HotkeyInteractionBehavior::doubleTap,
         {{Kind::activate, 0ms},
          {Kind::deactivate, 50ms},
          {Kind::activate, 900ms},
          {Kind::deactivate, 950ms}},
         {}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QStringList calls;
        // The recording state the interaction coordinator reads. Each action writes back the state
        // it leaves, so the next press or release is judged against the result of the one before.
        bool recording = false;
        test::RecordedRecordingActions actions([&] { return recording; },
                                               [&](const char* call, bool recordingAfter) {
                                                   calls.append(QLatin1String(call));
                                                   recording = recordingAfter;
                                               });
        // Delays are scheduled on the manual clock, so a hold or tap window runs out when a step
        // advances the clock, however long the bus takes.
        AppHotkeyInteractionCoordinator interaction(testCase.behavior, actions,
                                                    ScheduledHandle::delayedMainActorTask(clock));
        // The callbacks drop the desktop's timestamp, so the timing of presses comes from the
        // manual clock alone. That is why the clock is set before each signal is sent.
        AppStoreHotkeyCoordinator coordinator(
            {[&](std::uint64_t, bool isRepeat) { interaction.keyDown(isRepeat); },
             [&](std::uint64_t) { interaction.keyUp(); },
             {},
             {}});
        // Key code 2 with the control and option flags has to resolve to the portal trigger
        // "CTRL+ALT+d", which is checked below on what the desktop received.
        const auto registration = coordinator.registerHotkeys(
            AppStoreHotkeyTranslation::resolve(2, KeyCodes::controlFlag | KeyCodes::optionFlag,
                                               testCase.behavior)
                .portalBinding(),
            {});
        CoordinatorListener forward(coordinator);
        auto session = makeSession(forward);
        ASSERT_EQ(start(*session, registration.shortcuts)->outcome, Outcome::bound);
        // Takes the latest CreateSession, since the backend also holds the calls of earlier cases.
        ASSERT_EQ(backend.callsOf("CreateSession")
                      .back()
                      .shortcuts.front()
                      .properties.value("preferred_trigger"),
                  QVariant("CTRL+ALT+d"));

        std::chrono::milliseconds now = 0ms;
        for (const Step& step : testCase.steps) {
            // Moves the clock before the signal so that the press is handled at the step's time.
            // For steps at 0, 80, 2000 and 2080 ms it advances by 0, 80, 1920 and 80.
            clock.advance(step.at - now);
            now = step.at;
            // Sends no signal. Advancing to 400 ms on its own lets a hold delay run out while the
            // key is still down; the release at 400 ms then moves the clock by 0.
            if (step.kind == Kind::advance) {
                continue;
            }
            const bool down = step.kind == Kind::activate;
            if (down) {
                backend.emitActivated(session->sessionPath(), coordinator.recordingShortcutId(),
                                      std::uint64_t(step.at.count()));
            } else {
                backend.emitDeactivated(session->sessionPath(), coordinator.recordingShortcutId(),
                                        std::uint64_t(step.at.count()));
            }
            // Signals cross the bus asynchronously. Without this wait the next step could move the
            // clock before the press or release had been handled.
            ASSERT_TRUE(runEventLoopUntil([&] { return coordinator.isHotkeyDown() == down; }));
        }
        // Lets delays that are still pending run out, so an action that comes too late or too
        // often shows up in the comparison.
        clock.advance(1s);
        EXPECT_EQ(calls, testCase.calls);
        // Closed at the portal before the next case binds under the same token.
        const qsizetype closedBefore = backend.closedSessions().size();
        // Destroying the session is what closes it at the portal. It is done by hand so that the
        // close can be awaited while the listener and coordinators still exist.
        session.reset();
        ASSERT_TRUE(
            runEventLoopUntil([&] { return backend.closedSessions().size() > closedBefore; }));
    }
}

} // namespace
} // namespace globalShortcutsPortalSessionTests
} // namespace velmora
