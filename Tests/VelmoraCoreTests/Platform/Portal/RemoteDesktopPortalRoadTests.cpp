#include "StandInPortalFrontend.h"
#include "Support/Desktop/FakeRemoteDesktopBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadPermission.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/RemoteDesktopPortalRoad.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::ManualClock;
using dantrel::test::runEventLoopUntil;
using test::FakeRemoteDesktopBackend;
using test::PrivatePortalBus;
using Outcome = KeystrokeRoad::Outcome;

// What the backend received: keysym and state (1 pressed, 0 released).
using KeyEvents = std::vector<std::pair<std::int32_t, std::uint32_t>>;

// Keysyms, not keycodes, so the expected events do not depend on a keyboard layout. letterV is the
// lowercase letter even in Ctrl+Shift+V, where Shift is expected as a key event of its own.
constexpr std::int32_t controlL = 0xffe3;
constexpr std::int32_t shiftL = 0xffe1;
constexpr std::int32_t letterV = 0x76;
constexpr std::int32_t insertKey = 0xff63;
constexpr std::int32_t returnKey = 0xff0d;
// Ctrl+V, then Return, as the desktop receives them.
const KeyEvents pasteThenReturn{{controlL, 1}, {letterV, 1},   {letterV, 0},
                                {controlL, 0}, {returnKey, 1}, {returnKey, 0}};

// Drops the session path from the recorded events, so that a whole sequence can be compared with a
// literal list. Tests that care about the session check sessionPath separately.
KeyEvents keyEventsOf(const std::vector<FakeRemoteDesktopBackend::KeyEvent>& events) {
    KeyEvents pairs;
    for (const auto& event : events) {
        pairs.emplace_back(event.keysym, event.state);
    }
    return pairs;
}

// Counts a D-Bus signal on the test's side.
class SignalCounter : public QObject {
    Q_OBJECT

public:
    int received = 0;

public Q_SLOTS:
    // QDBusConnection::connect wants a receiver object and a SLOT() name, so a lambda would not
    // do. The slot is found through the class's meta-object, hence Q_OBJECT and the .moc include
    // at the end of the file.
    void count() { ++received; }
};

// The real portal frontend on a bus of the test's own, with the tests'
// RemoteDesktop backend behind it, and the road on a connection of its own.
class RemoteDesktopPortalRoadTest : public testing::Test {
protected:
    explicit RemoteDesktopPortalRoadTest(
        PrivatePortalBus::Backend backendKind = PrivatePortalBus::Backend::remoteDesktop,
        PrivatePortalBus::Frontend frontendKind = PrivatePortalBus::Frontend::activatable)
        : bus(QStringLiteral("dantrelportaltest"), backendKind, frontendKind) {}

    void SetUp() override {
        // A failed ASSERT in SetUp keeps gtest from running the test body, so the tests may use
        // `road` without checking that it was made.
        ASSERT_EQ(bus.failure(), QString());
        ASSERT_TRUE(backend.isOnBus());
        makeRoad();
    }

    void makeRoad() {
        // Both token callbacks work on members of the fixture: the road gets whatever storedToken
        // holds when it asks, and tokens it saves are appended, so their number and order can be
        // checked.
        road.emplace(frontend,
                     RemoteDesktopPortalRoad::RestoreTokenStore{[this] { return storedToken; },
                                                                [this](const QString& token) {
                                                                    savedTokens.push_back(token);
                                                                }},
                     clock);
        // Records the Start count at the moment of the signal, not just the signal. An entry of 0
        // means that no Start had arrived when the road announced the dialog, and the list's
        // length tells how often it announced.
        QObject::connect(&*road, &RemoteDesktopPortalRoad::desktopWillAsk,
                         [this] { startsBeforeTheAnnouncement.push_back(startsSoFar()); });
        QObject::connect(&*road, &RemoteDesktopPortalRoad::refusedByDesktop,
                         [this] { ++refusals; });
    }

    // Sends and waits for the road's answer.
    std::optional<Outcome> send(SyntheticKeystroke keystroke) {
        // The wait ends at the first answer, and the callback writes to this local. That fits
        // sends that are answered once; one that may hear awaitingUser first needs a list that
        // outlives the call, as sendWhileTheDialogStaysOpen takes. Without an answer in time the
        // result is empty and matches no expected outcome.
        std::optional<Outcome> outcome;
        road->send(keystroke, [&outcome](Outcome answer) { outcome = answer; });
        runEventLoopUntil([&] { return outcome.has_value(); });
        return outcome;
    }

    // How many Starts the portal received.
    virtual std::size_t startsSoFar() const { return backend.callsOf("Start").size(); }

    // Sends Ctrl+V to a desktop that leaves its dialog open, its answers
    // collected in `outcomes`, and waits until the Start reached the portal.
    bool sendWhileTheDialogStaysOpen(std::vector<Outcome>& outcomes) {
        // Set before the send, so that the backend already knows to stay silent when the Start
        // arrives.
        backend.answerStartWith(FakeRemoteDesktopBackend::StartAnswer::never);
        road->send(SyntheticKeystroke::controlV,
                   [&outcomes](Outcome answer) { outcomes.push_back(answer); });
        // Waits for exactly one Start, so this suits only the first session of a test. `outcomes`
        // may still be empty when it returns true, because awaitingUser comes only after
        // dialogGrace has passed on the manual clock.
        return runEventLoopUntil([this] { return backend.callsOf("Start").size() == 1; });
    }

    bool waitUntilOffered() {
        return runEventLoopUntil([this] { return road->isOffered(); });
    }

    // Gives an empty path when fewer Starts arrived, so that a missing session fails a comparison
    // instead of reading past the end of the list.
    QString sessionOfStart(std::size_t index) const {
        const auto starts = backend.callsOf("Start");
        return index < starts.size() ? starts[index].sessionPath : QString();
    }

    // Has the backend close the session as the desktop would, and waits
    // until the road has heard the frontend say so.
    bool desktopClosesSession(const QString& sessionPath) {
        SignalCounter closedSignals;
        // Connected before the session is closed, or the signal could be missed. The counter
        // listens on the connection that the frontend object was given, and the empty service name
        // accepts the signal from any sender.
        roadConnection.connect(QString(), sessionPath, "org.freedesktop.portal.Session", "Closed",
                               &closedSignals, SLOT(count()));
        backend.closeSession(sessionPath);
        const bool heard = runEventLoopUntil([&] { return closedSignals.received > 0; });
        // Every receiver of that signal on the connection has had it posted
        // once the connection answers a later message; then it is delivered.
        roadConnection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
        QCoreApplication::processEvents();
        return heard;
    }

    // The order of the members matters. The bus comes first because the backend, the connection
    // and the frontend are made from it, and `road` stands after the frontend and the clock so
    // that it is destroyed before them.
    PrivatePortalBus bus;
    FakeRemoteDesktopBackend backend{bus};
    ManualClock clock;
    QDBusConnection roadConnection = bus.connect();
    DesktopPortalFrontend frontend{roadConnection, AppBranding::desktopApplicationId};
    // An optional, because SetUp makes it only after its checks, and because a test can reset it
    // to close the road while the bus and the backend live on.
    std::optional<RemoteDesktopPortalRoad> road;
    std::optional<QString> storedToken;
    std::vector<QString> savedTokens;
    // How many Starts the backend had seen each time the road announced the
    // desktop would ask.
    std::vector<std::size_t> startsBeforeTheAnnouncement;
    int refusals = 0;
};

// Two sends must share one session: the three calls that set it up appear once each, while
// Ctrl+V's four events and Return's two all arrive on the same session path.
TEST_F(RemoteDesktopPortalRoadTest, StartsOneKeyboardSessionAndReusesItForLaterSends) {
    EXPECT_EQ(road->kind(), KeystrokeRoadKind::remoteDesktopPortal);
    ASSERT_TRUE(waitUntilOffered());

    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    EXPECT_EQ(send(SyntheticKeystroke::returnKey), Outcome::sent);

    ASSERT_EQ(backend.callsOf("CreateSession").size(), 1u);
    ASSERT_EQ(backend.callsOf("SelectDevices").size(), 1u);
    ASSERT_EQ(backend.callsOf("Start").size(), 1u);
    EXPECT_EQ(backend.callsOf("SelectDevices").front().options.value("types"), QVariant(1U));
    const QString session = sessionOfStart(0);
    EXPECT_EQ(backend.callsOf("CreateSession").front().sessionPath, session);
    // The portal used the road's own tokens in the paths the road listened
    // on before it called.
    const QString caller = roadConnection.baseService().mid(1).replace(u'.', u'_');
    // The caller's part of a path is its unique bus name without the colon and with underscores
    // for dots: ":1.42" gives "1_42".
    EXPECT_TRUE(
        session.startsWith("/org/freedesktop/portal/desktop/session/" + caller + "/dantrel_"));
    for (const auto& call : backend.calls()) {
        EXPECT_TRUE(call.requestPath.startsWith("/org/freedesktop/portal/desktop/request/" +
                                                caller + "/dantrel_"));
    }
    for (const auto& event : backend.keyEvents()) {
        EXPECT_EQ(event.sessionPath, session);
    }
    EXPECT_EQ(keyEventsOf(backend.keyEvents()), pasteThenReturn);
    // The frontend 1.16 has RemoteDesktop version 1: no permission to keep.
    EXPECT_FALSE(backend.callsOf("SelectDevices").front().options.contains("persist_mode"));
    EXPECT_TRUE(savedTokens.empty());
    EXPECT_FALSE(road->keepsPermission());
    // Allowed while the session lasts; the desktop asks again after it.
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::allowed);
    ASSERT_TRUE(desktopClosesSession(session));
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::willAsk);
}

TEST_F(RemoteDesktopPortalRoadTest, EachKeystrokeArrivesAsItsChordPressedAndReleasedInOrder) {
    // Modifiers go down before the key and come up after it in reverse order, so Ctrl+Shift+V ends
    // with Shift up and then Ctrl up. A modifier released too early would turn the chord into
    // another one.
    const struct {
        SyntheticKeystroke keystroke;
        KeyEvents events;
    } cases[] = {
        {SyntheticKeystroke::controlV, {{controlL, 1}, {letterV, 1}, {letterV, 0}, {controlL, 0}}},
        {SyntheticKeystroke::controlShiftV,
         {{controlL, 1}, {shiftL, 1}, {letterV, 1}, {letterV, 0}, {shiftL, 0}, {controlL, 0}}},
        {SyntheticKeystroke::shiftInsert,
         {{shiftL, 1}, {insertKey, 1}, {insertKey, 0}, {shiftL, 0}}},
        {SyntheticKeystroke::returnKey, {{returnKey, 1}, {returnKey, 0}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.keystroke));
        // The backend keeps its events across the loop, so each case compares only the tail it
        // added. After Ctrl+V's 4 events the second case starts at index 4 and, with 6 of its own,
        // ends at 10.
        const std::size_t before = backend.keyEvents().size();
        ASSERT_EQ(send(testCase.keystroke), Outcome::sent);
        const auto& received = backend.keyEvents();
        EXPECT_EQ(
            keyEventsOf({received.begin() + static_cast<std::ptrdiff_t>(before), received.end()}),
            testCase.events);
    }
    EXPECT_EQ(backend.callsOf("CreateSession").size(), 1u);
}

TEST_F(RemoteDesktopPortalRoadTest, SendsMadeWhileTheSessionStartsAreSentInOrderOnceItHasStarted) {
    std::vector<Outcome> outcomes;
    // Both sends are made before the test turns the event loop, so the second finds the first
    // one's session still starting. It has to join that start, not create a session of its own,
    // and Shift+Insert must be complete before Return begins.
    road->send(SyntheticKeystroke::shiftInsert,
               [&](Outcome outcome) { outcomes.push_back(outcome); });
    road->send(SyntheticKeystroke::returnKey,
               [&](Outcome outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(runEventLoopUntil([&] { return outcomes.size() == 2; }));

    EXPECT_EQ(outcomes, (std::vector{Outcome::sent, Outcome::sent}));
    EXPECT_EQ(backend.callsOf("CreateSession").size(), 1u);
    EXPECT_EQ(keyEventsOf(backend.keyEvents()), (KeyEvents{{shiftL, 1},
                                                           {insertKey, 1},
                                                           {insertKey, 0},
                                                           {shiftL, 0},
                                                           {returnKey, 1},
                                                           {returnKey, 0}}));
}

TEST_F(RemoteDesktopPortalRoadTest, AnnouncesOnceBeforeTheFirstStartThatTheDesktopWillAsk) {
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_TRUE(desktopClosesSession(sessionOfStart(0)));
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);

    ASSERT_EQ(backend.callsOf("Start").size(), 2u);
    // Two Starts but a single entry: a new session at the same frontend is not announced again.
    EXPECT_EQ(startsBeforeTheAnnouncement, std::vector<std::size_t>{0});
    EXPECT_EQ(RemoteDesktopPortalRoad::desktopWillAskMessage,
              "the desktop will ask to let Dantrel type into other apps");
}

TEST_F(RemoteDesktopPortalRoadTest, ASessionTheDesktopClosedIsReplacedAtTheNextSend) {
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    const QString first = sessionOfStart(0);
    // Without this wait the next send could still go to the old session, since the road would not
    // yet know that it was closed.
    ASSERT_TRUE(desktopClosesSession(first));

    EXPECT_EQ(send(SyntheticKeystroke::returnKey), Outcome::sent);
    ASSERT_EQ(backend.callsOf("CreateSession").size(), 2u);
    const QString second = sessionOfStart(1);
    EXPECT_NE(second, first);
    // The last event belongs to the Return sent after the closing; the earlier ones were on the
    // first session.
    EXPECT_EQ(backend.keyEvents().back().sessionPath, second);
}

TEST_F(RemoteDesktopPortalRoadTest, APortalThatLeftTheBusMidSessionIsReplacedAtTheNextSend) {
    int instancesLeft = 0;
    // Tells the test that the frontend object has noticed the departure. Sending earlier could
    // still use the session that ended with the old portal.
    QObject::connect(&frontend, &DesktopPortalFrontend::instanceLeft, [&] { ++instancesLeft; });
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_TRUE(bus.stopFrontend());
    ASSERT_TRUE(runEventLoopUntil([&] { return instancesLeft == 1; }));
    // An activatable frontend counts as offered even while it is not running, since a call can
    // start it. RemoteDesktopPortalLateTest shows the other case, where the portal's leaving ends
    // the offer.
    EXPECT_TRUE(road->isOffered());

    // The bus starts the frontend again for the next call.
    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_EQ(backend.callsOf("CreateSession").size(), 2u);
    EXPECT_EQ(backend.keyEvents().back().sessionPath, sessionOfStart(1));
}

TEST_F(RemoteDesktopPortalRoadTest, TheNextPortalsDialogIsAnnouncedAgain) {
    int instancesLeft = 0;
    QObject::connect(&frontend, &DesktopPortalFrontend::instanceLeft, [&] { ++instancesLeft; });
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_TRUE(bus.stopFrontend());
    ASSERT_TRUE(runEventLoopUntil([&] { return instancesLeft == 1; }));

    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    ASSERT_EQ(backend.callsOf("Start").size(), 2u);
    // 0 Starts before the first portal's dialog and 1 before the second's: the backend stayed on
    // the bus and kept its count while the frontend was replaced. A closed session alone does not
    // bring a second announcement, but a new portal does.
    EXPECT_EQ(startsBeforeTheAnnouncement, (std::vector<std::size_t>{0, 1}));
}

TEST_F(RemoteDesktopPortalRoadTest, AStartThatNeverAnswersFailsAtTheTimeLimitAndIsClosed) {
    std::vector<Outcome> outcomes;
    ASSERT_TRUE(sendWhileTheDialogStaysOpen(outcomes));

    // makeRoad passes no config, so the limit is read from a default one instead of being repeated
    // here as a number.
    const auto timeLimit = RemoteDesktopPortalRoadConfig{}.startTimeLimit;
    // One millisecond short of the limit the send has heard only awaitingUser, as this step also
    // passes dialogGrace. The next millisecond reaches the limit exactly and must bring the
    // failure. processEvents in between gives a failure that comes too early the chance to show.
    clock.advance(timeLimit - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(outcomes, std::vector{Outcome::awaitingUser});
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(runEventLoopUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes.back(), Outcome::failed);
    // Answering the caller is not enough. The request must be closed at the portal too, or it
    // would stay pending there after the road has given up on it.
    const QString startRequest = backend.callsOf("Start").front().requestPath;
    EXPECT_TRUE(runEventLoopUntil([&] { return backend.closedRequests().contains(startRequest); }));
}

TEST_F(RemoteDesktopPortalRoadTest, WhileTheDesktopAsksEverySendHearsSoThenTheAnswer) {
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::willAsk);
    std::vector<Outcome> first;
    ASSERT_TRUE(sendWhileTheDialogStaysOpen(first));
    // An answer within the grace would be a permission the desktop restored.
    const auto grace = RemoteDesktopPortalRoadConfig{}.dialogGrace;
    // Checks both sides of the boundary: at the grace minus 1 ms nothing is answered and the
    // permission is still willAsk, and at the grace itself it turns to asking.
    clock.advance(grace - std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::willAsk);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(runEventLoopUntil([&] { return !first.empty(); }));
    EXPECT_EQ(first, std::vector{Outcome::awaitingUser});
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::asking);

    // A send made while the dialog is open hears it at once.
    std::vector<Outcome> second;
    road->send(SyntheticKeystroke::returnKey, [&](Outcome answer) { second.push_back(answer); });
    // No event loop runs between the send and this check, so the callback has to be called inside
    // send(). Callers must be ready for an answer before send() returns.
    EXPECT_EQ(second, std::vector{Outcome::awaitingUser});

    // One grant settles both waiting sends. Each gets its second and last answer, and the
    // keystrokes go out in the order they were sent.
    backend.answerWaitingStarts(FakeRemoteDesktopBackend::StartAnswer::grantKeyboard);
    ASSERT_TRUE(runEventLoopUntil([&] { return first.size() == 2 && second.size() == 2; }));
    EXPECT_EQ(first.back(), Outcome::sent);
    EXPECT_EQ(second.back(), Outcome::sent);
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::allowed);
    EXPECT_EQ(keyEventsOf(backend.keyEvents()), pasteThenReturn);
}

TEST_F(RemoteDesktopPortalRoadTest, ClosingTheRoadClosesItsSessionAtThePortal) {
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    const QString session = sessionOfStart(0);
    // The connection and the bus outlive the road, so its closing of the session can still reach
    // the backend after reset() has returned.
    road.reset();
    EXPECT_TRUE(runEventLoopUntil([&] { return backend.closedSessions().contains(session); }));
}

TEST_F(RemoteDesktopPortalRoadTest, ClosingTheRoadWhileTheDesktopAsksEndsTheRequestAndTheSend) {
    std::vector<Outcome> outcomes;
    ASSERT_TRUE(sendWhileTheDialogStaysOpen(outcomes));
    const auto start = backend.callsOf("Start").front();

    road.reset();
    // Nothing turns the event loop after reset(), so the road's destruction itself answers the
    // waiting send. There is no awaitingUser before it because the clock never reached
    // dialogGrace.
    EXPECT_EQ(outcomes, std::vector{Outcome::failed});
    EXPECT_TRUE(runEventLoopUntil([&] {
        return backend.closedRequests().contains(start.requestPath) &&
               backend.closedSessions().contains(start.sessionPath);
    }));
}

// A frontend from 1.17 on (RemoteDesktop version 2, which keeps the
// permission), stood in for by the test.
class RemoteDesktopPortalRestoreTest : public RemoteDesktopPortalRoadTest,
                                       public testing::WithParamInterface<std::optional<QString>> {
protected:
    RemoteDesktopPortalRestoreTest()
        : RemoteDesktopPortalRoadTest(PrivatePortalBus::Backend::none,
                                      PrivatePortalBus::Frontend::absent) {}

    void SetUp() override {
        ASSERT_TRUE(standIn.isOnBus());
        // Set before the base SetUp makes the road, so that the token is in place whenever the
        // road first asks for it.
        storedToken = GetParam();
        RemoteDesktopPortalRoadTest::SetUp();
    }

    std::size_t startsSoFar() const override {
        return static_cast<std::size_t>(standIn.methods().count("Start"));
    }

    test::StandInPortalFrontend standIn{bus};
};

TEST_P(RemoteDesktopPortalRestoreTest, KeepsThePermissionAndOffersTheStoredToken) {
    ASSERT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);

    EXPECT_EQ(standIn.methods(), (QStringList{"Register", "CreateSession", "SelectDevices", "Start",
                                              "NotifyKeyboardKeysym", "NotifyKeyboardKeysym",
                                              "NotifyKeyboardKeysym", "NotifyKeyboardKeysym"}));
    const auto selection = standIn.firstCallOf("SelectDevices");
    ASSERT_TRUE(selection.has_value());
    EXPECT_EQ(selection->options.value("types"), QVariant(1U));
    // Depends on the version the portal reports: with the version 1 frontend the option must be
    // left out, as the first test checks.
    EXPECT_EQ(selection->options.value("persist_mode"), QVariant(2U));
    if (GetParam()) {
        EXPECT_EQ(selection->options.value("restore_token"), QVariant(*GetParam()));
        // The desktop restores the permission without asking.
        EXPECT_TRUE(startsBeforeTheAnnouncement.empty());
    } else {
        EXPECT_FALSE(selection->options.contains("restore_token"));
        EXPECT_EQ(startsBeforeTheAnnouncement, std::vector<std::size_t>{0});
    }
    EXPECT_EQ(savedTokens, std::vector{test::StandInPortalFrontend::restoreTokenGiven});
    EXPECT_TRUE(road->keepsPermission());
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::allowed);
}

// The second value is an optional without content: no token is stored, and restore_token must then
// be left out altogether, not sent empty.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutAStoredToken, RemoteDesktopPortalRestoreTest,
                         testing::Values(std::optional(QStringLiteral("stored-restore-token")),
                                         std::optional<QString>()));

TEST_F(RemoteDesktopPortalRoadTest, ACancelledStartIsTheUsersNoUntilAllowedAgain) {
    backend.answerStartWith(FakeRemoteDesktopBackend::StartAnswer::cancel);
    std::vector<Outcome> outcomes;
    road->send(SyntheticKeystroke::controlV, [&](Outcome outcome) { outcomes.push_back(outcome); });
    road->send(SyntheticKeystroke::returnKey,
               [&](Outcome outcome) { outcomes.push_back(outcome); });
    ASSERT_TRUE(runEventLoopUntil([&] { return outcomes.size() == 2; }));
    // The one cancel answers both waiting sends, yet refusedByDesktop is emitted once: it counts
    // the desktop's answers, not the keystrokes.
    EXPECT_EQ(outcomes, (std::vector{Outcome::refused, Outcome::refused}));
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(road->isRefused());
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::refused);
    // isOffered tells whether the portal is there, not whether the user agreed, so a refusal
    // leaves it true.
    EXPECT_TRUE(road->isOffered());

    // Answered at once, without a new session.
    std::optional<Outcome> later;
    road->send(SyntheticKeystroke::controlV, [&](Outcome outcome) { later = outcome; });
    EXPECT_EQ(later, Outcome::refused);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(backend.callsOf("CreateSession").size(), 1u);
    EXPECT_TRUE(backend.keyEvents().empty());

    // Takes the refusal back, so that the next send may create a session again, the second in all.
    // The refusal count stays at 1.
    road->allowAskingAgain();
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::willAsk);
    backend.answerStartWith(FakeRemoteDesktopBackend::StartAnswer::grantKeyboard);
    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    EXPECT_EQ(backend.callsOf("CreateSession").size(), 2u);
    EXPECT_EQ(refusals, 1);
}

// How a start can fail without the user saying no: the text stays on the
// clipboard, nothing is kept as refused, and the next send asks again.
enum class StartFailure { responseTwo, backendLeaves, frontendLeaves, timeLimit };

class RemoteDesktopPortalStartFailureTest : public RemoteDesktopPortalRoadTest,
                                            public testing::WithParamInterface<StartFailure> {
protected:
    // Makes the pending Start fail the way the case says.
    void failTheStart() {
        switch (GetParam()) {
        case StartFailure::responseTwo:
            // Response 2 says that the request ended in some way other than the user's cancel,
            // which is 1. Only the cancel may leave the road refused.
            backend.answerWaitingStarts(FakeRemoteDesktopBackend::StartAnswer::fail);
            return;
        case StartFailure::backendLeaves:
            backend.leaveBus();
            return;
        case StartFailure::frontendLeaves:
            // A failed ASSERT returns from this helper only: the test is marked as failed, but its
            // body goes on.
            ASSERT_TRUE(bus.stopFrontend());
            return;
        case StartFailure::timeLimit:
            // The test has already advanced the clock by dialogGrace, so a full startTimeLimit on
            // top is sure to pass the limit.
            clock.advance(RemoteDesktopPortalRoadConfig{}.startTimeLimit);
            return;
        }
    }

    // Only the backendLeaves case needs the replacement, which is made once and starts with no
    // recorded calls. Otherwise the first backend goes on with its history.
    FakeRemoteDesktopBackend& liveBackend() {
        if (backend.isOnBus()) {
            return backend;
        }
        if (!replacement) {
            replacement.emplace(bus);
        }
        return *replacement;
    }

    std::optional<FakeRemoteDesktopBackend> replacement;
};

TEST_P(RemoteDesktopPortalStartFailureTest, FailsWithoutRefusingAndTheNextSendAsksAgain) {
    std::vector<Outcome> outcomes;
    ASSERT_TRUE(sendWhileTheDialogStaysOpen(outcomes));
    // Gets awaitingUser out of the way, so that the second answer can only be the result of the
    // failure that follows.
    clock.advance(RemoteDesktopPortalRoadConfig{}.dialogGrace);
    ASSERT_TRUE(runEventLoopUntil([&] { return !outcomes.empty(); }));
    ASSERT_EQ(outcomes, std::vector{Outcome::awaitingUser});

    failTheStart();
    ASSERT_TRUE(runEventLoopUntil([&] { return outcomes.size() == 2; }));
    EXPECT_EQ(outcomes.back(), Outcome::failed);
    EXPECT_EQ(refusals, 0);
    EXPECT_FALSE(road->isRefused());
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::failed);

    FakeRemoteDesktopBackend& next = liveBackend();
    ASSERT_TRUE(next.isOnBus());
    next.answerStartWith(FakeRemoteDesktopBackend::StartAnswer::grantKeyboard);
    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    // The first backend counts the failed Start and the new one, 2 in all; a replacement has seen
    // only the new one.
    EXPECT_EQ(next.callsOf("Start").size(), &next == &backend ? 2u : 1u);
    // A backend that came back anew is another bus peer: its last key may
    // still be on the way when the send has been answered.
    runEventLoopUntil([&] { return next.keyEvents().size() >= 4; });
    // Exactly one Ctrl+V: the keystroke of the failed send is dropped and must not follow late in
    // the new session.
    EXPECT_EQ(keyEventsOf(next.keyEvents()),
              (KeyEvents{{controlL, 1}, {letterV, 1}, {letterV, 0}, {controlL, 0}}));
    EXPECT_EQ(road->permission(), KeystrokeRoadPermission::allowed);
}

// gtest makes the text part of the test's name, so it must be unique, not empty, and hold only
// letters, digits and underscores. A new StartFailure needs a case here and in failTheStart, and
// an entry in the list below.
std::string nameOf(const testing::TestParamInfo<StartFailure>& info) {
    switch (info.param) {
    case StartFailure::responseTwo:
        return "ResponseTwo";
    case StartFailure::backendLeaves:
        return "BackendLeaves";
    case StartFailure::frontendLeaves:
        return "FrontendLeaves";
    case StartFailure::timeLimit:
        return "TimeLimit";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(EveryCause, RemoteDesktopPortalStartFailureTest,
                         testing::Values(StartFailure::responseTwo, StartFailure::backendLeaves,
                                         StartFailure::frontendLeaves, StartFailure::timeLimit),
                         nameOf);

// A bus whose frontend has no RemoteDesktop backend, and one with no
// frontend at all.
class RemoteDesktopPortalAbsentTest
    : public RemoteDesktopPortalRoadTest,
      public testing::WithParamInterface<
          std::pair<PrivatePortalBus::Backend, PrivatePortalBus::Frontend>> {
protected:
    // GetParam() can be used this early because gtest sets the parameter before it constructs the
    // fixture.
    RemoteDesktopPortalAbsentTest()
        : RemoteDesktopPortalRoadTest(GetParam().first, GetParam().second) {}
};

TEST_P(RemoteDesktopPortalAbsentTest, TheRoadIsNotOfferedAndAnswersUnavailable) {
    // Without a first reading isOffered() could be false merely because the portal had not been
    // looked at yet, and the check below would prove nothing.
    ASSERT_TRUE(runEventLoopUntil([&] {
        return frontend.lastReading(QStringLiteral("org.freedesktop.portal.RemoteDesktop"))
            .has_value();
    }));
    EXPECT_FALSE(road->isOffered());
    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::unavailable);
    // The fake backend exists in both cases and must have heard nothing, and no dialog may be
    // announced that will never come.
    EXPECT_TRUE(backend.calls().empty());
    EXPECT_TRUE(startsBeforeTheAnnouncement.empty());
}

INSTANTIATE_TEST_SUITE_P(NoBackendOrNoFrontend, RemoteDesktopPortalAbsentTest,
                         testing::Values(std::pair(PrivatePortalBus::Backend::none,
                                                   PrivatePortalBus::Frontend::activatable),
                                         std::pair(PrivatePortalBus::Backend::remoteDesktop,
                                                   PrivatePortalBus::Frontend::absent)));

// No frontend runs at launch; one that comes later (the stand-in of a
// newer one) is followed, and so is its leaving.
class RemoteDesktopPortalLateTest : public RemoteDesktopPortalRoadTest {
protected:
    RemoteDesktopPortalLateTest()
        : RemoteDesktopPortalRoadTest(PrivatePortalBus::Backend::none,
                                      PrivatePortalBus::Frontend::absent) {}

    std::size_t startsSoFar() const override {
        return standIn ? static_cast<std::size_t>(standIn->methods().count("Start")) : 0;
    }

    std::optional<test::StandInPortalFrontend> standIn;
};

TEST_F(RemoteDesktopPortalLateTest, APortalThatComesAfterLaunchCarriesThePasteAndOneThatGoesNot) {
    ASSERT_TRUE(runEventLoopUntil([&] {
        return frontend.lastReading(QStringLiteral("org.freedesktop.portal.RemoteDesktop"))
            .has_value();
    }));
    EXPECT_FALSE(road->isOffered());

    // The road made in SetUp is kept, so it has to notice the newcomer by itself.
    standIn.emplace(bus);
    ASSERT_TRUE(standIn->isOnBus());
    ASSERT_TRUE(waitUntilOffered());
    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::sent);
    EXPECT_EQ(startsBeforeTheAnnouncement, std::vector<std::size_t>{0});

    standIn.reset();
    ASSERT_TRUE(runEventLoopUntil([&] { return !road->isOffered(); }));
    EXPECT_EQ(send(SyntheticKeystroke::controlV), Outcome::unavailable);
}

} // namespace
} // namespace velmora

#include "RemoteDesktopPortalRoadTests.moc"
