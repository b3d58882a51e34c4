/*
 * Drives a single-instance server over real local sockets and checks what it passes to its
 * handlers, what it answers and what it logs. The server lives on the test thread and needs that
 * thread's event loop to read and answer, so a client that blocks runs on a second thread while
 * the test turns the loop. The handlers record into the fixture's fields, which the tests compare
 * with the client's result. Read limits follow the manual clock, while launch times and client
 * deadlines follow the steady clock.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "Velmora/App/SingleInstanceMessage.h"
#include "Velmora/App/SingleInstanceServer.h"

#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <future>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

// A listening server in a folder of its own, with a manual clock; clients
// are real sockets.
class SingleInstanceServerTest : public testing::Test {
protected:
    // The handlers capture this and write to fields declared after server, which is fine because
    // they are first called when a test turns the event loop, long after construction. The last
    // two handlers stay empty here, so the verdict on a hotkey command is the third handler's
    // return value; the answering-first test fills them in.
    SingleInstanceServerTest()
        : socketPath(folder.filePath(QStringLiteral("instance.socket")).toStdString())
        , server(socketPath,
                 SingleInstanceServer::Handlers{
                     [this](const QList<QUrl>& urls) { opened.append(urls); },
                     [this] { ++reopens; },
                     [this](const LaunchedHotkeyCommand& command) {
                         hotkeyCommands.push_back(command.command);
                         hotkeyLaunchTimes.push_back(command.launchedAt);
                         // True is answered as acknowledged, false as refused. The command is
                         // recorded either way.
                         return takesHotkeyCommands;
                     },
                     {},
                     {},
                 },
                 clock) {}

    // Sends links the way a second launch does and waits for its answer.
    SingleInstanceGuard::Delivery launchWith(const std::vector<std::string>& links) {
        // An empty list is a valid message: it encodes a plain launch, which reopens the app
        // instead of opening links.
        return launchWithMessage(SingleInstanceMessage::encode(links));
    }

    // deliver() blocks until it has an answer or its deadline passes, so calling it on the test
    // thread would keep the server from ever answering. The lambda holds its own copy of the
    // message for the other thread.
    SingleInstanceGuard::Delivery launchWithMessage(const QByteArray& encoded) {
        std::future<SingleInstanceGuard::Delivery> delivery =
            std::async(std::launch::async, [this, message = encoded] {
                return SingleInstanceGuard::deliver(socketPath, message,
                                                    std::chrono::steady_clock::now() + 10s);
            });
        // wait_for(0s) polls without blocking, so the loop keeps turning between checks. This
        // needs std::launch::async above: a deferred call would never report ready.
        EXPECT_TRUE(runEventLoopUntil(
            [&delivery] { return delivery.wait_for(0s) == std::future_status::ready; }));
        return delivery.get();
    }

    // A client of the test's own: sends bytes and returns the server's
    // answer (none when it closed without one).
    std::optional<char> sendRaw(const QByteArray& bytes) {
        QLocalSocket client;
        client.connectToServer(QString::fromStdString(socketPath));
        EXPECT_TRUE(client.waitForConnected(5000));
        client.write(bytes);
        // The result is ignored on purpose, since an answer and a bare close are both valid ends
        // here. The caller tells them apart by the returned optional.
        runEventLoopUntil([&client] {
            return client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState;
        });
        // Looks at the bytes rather than the state, because a server that answers and then closes
        // leaves an unread answer on an unconnected socket.
        if (client.bytesAvailable() > 0) {
            return client.read(1).front();
        }
        return std::nullopt;
    }

    // Drops each message's type, so counts taken from this list cover every captured message
    // whatever its severity.
    QStringList warnings() const {
        QStringList lines;
        for (const auto& [type, text] : log.messages()) {
            lines.append(text);
        }
        return lines;
    }

    // Members are initialized in declaration order: socketPath is built from folder, and server
    // takes socketPath and clock, so these must stay above server.
    QTemporaryDir folder;
    std::filesystem::path socketPath;
    dantrel::test::ManualClock clock;
    dantrel::test::LogCapture log{QStringLiteral("com.dantrel.SingleInstance")};
    SingleInstanceServer server;
    QList<QUrl> opened;
    int reopens = 0;
    std::vector<HotkeyCommand> hotkeyCommands;
    // An entry is nullopt when the command arrived without a launch time.
    std::vector<std::optional<std::chrono::nanoseconds>> hotkeyLaunchTimes;
    bool takesHotkeyCommands = true;
};

// Each launch waits for its answer before the next begins, so the recorded order is the order of
// sending.
TEST_F(SingleInstanceServerTest, AHotkeyCommandGoesToTheHotkeyAndIsRefusedWhenItTakesNone) {
    ASSERT_TRUE(server.listen());
    for (const HotkeyCommand command :
         {HotkeyCommand::press, HotkeyCommand::release, HotkeyCommand::tap}) {
        EXPECT_EQ(launchWithMessage(SingleInstanceMessage::encodeHotkeyCommand(command)),
                  SingleInstanceGuard::Delivery::acknowledged);
    }
    EXPECT_EQ(hotkeyCommands,
              (std::vector<HotkeyCommand>{HotkeyCommand::press, HotkeyCommand::release,
                                          HotkeyCommand::tap}));
    EXPECT_TRUE(warnings().isEmpty());

    // The handler still runs and records the command, but its false turns the answer into a
    // refusal and adds one log line. Neither the link handler nor the reopen handler may be
    // touched by a hotkey command.
    takesHotkeyCommands = false;
    EXPECT_EQ(launchWithMessage(SingleInstanceMessage::encodeHotkeyCommand(HotkeyCommand::press)),
              SingleInstanceGuard::Delivery::refused);
    EXPECT_EQ(warnings().size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(reopens, 0);
}

// Acting on a command may take a while (a stop saves the recording); the
// launch, which waits for its answer only so long, has it before.
TEST_F(SingleInstanceServerTest, AHotkeyThatTakesCommandsAnswersTheLaunchBeforeActing) {
    // This test needs the two handlers the fixture leaves empty, so it builds a second server on a
    // socket of its own.
    const std::filesystem::path answeredFirstPath =
        folder.filePath(QStringLiteral("answered-first.socket")).toStdString();
    // Declared outside the launch lambda because the command handler waits on it while that launch
    // is still under way.
    std::future<SingleInstanceGuard::Delivery> delivery;
    std::vector<bool> answeredBeforeTheAct;
    bool takes = true;
    SingleInstanceServer answeringFirst(
        answeredFirstPath,
        SingleInstanceServer::Handlers{
            [](const QList<QUrl>&) {},
            [] {},
            [&](const LaunchedHotkeyCommand&) {
                // Runs on the test thread, inside the loop that launch turns. While it waits here
                // the server can send nothing more, so a client that finishes with an
                // acknowledgement must have been answered before this call. A client that gave up
                // would be ready too, which is why the acknowledged result is checked as well.
                answeredBeforeTheAct.push_back(delivery.wait_for(10s) == std::future_status::ready);
                return true;
            },
            [&takes] { return takes; },
            [] { return QStringLiteral("its hotkey road is still being chosen"); },
        },
        clock);
    ASSERT_TRUE(answeringFirst.listen());
    // get() leaves the future empty, so each call assigns a new one before it turns the loop; the
    // handler then never waits on a spent future.
    const auto launch = [&] {
        delivery = std::async(std::launch::async, [&answeredFirstPath] {
            return SingleInstanceGuard::deliver(
                answeredFirstPath, SingleInstanceMessage::encodeHotkeyCommand(HotkeyCommand::tap),
                std::chrono::steady_clock::now() + 10s);
        });
        EXPECT_TRUE(runEventLoopUntil(
            [&delivery] { return delivery.wait_for(0s) == std::future_status::ready; }));
        return delivery.get();
    };
    EXPECT_EQ(launch(), SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(answeredBeforeTheAct, std::vector<bool>{true});

    // A hotkey that takes none refuses without acting.
    takes = false;
    EXPECT_EQ(launch(), SingleInstanceGuard::Delivery::refused);
    // Still the single entry from the first launch, which proves the command handler was not
    // called.
    EXPECT_EQ(answeredBeforeTheAct, std::vector<bool>{true});
    // And says why, for the launch to print.
    std::future<SingleInstanceGuard::Answer> refused =
        std::async(std::launch::async, [&answeredFirstPath] {
            // exchange() returns the whole answer with the reason text, where deliver() gives only
            // the outcome.
            return SingleInstanceGuard::exchange(
                answeredFirstPath, SingleInstanceMessage::encodeHotkeyCommand(HotkeyCommand::press),
                std::chrono::steady_clock::now() + 10s);
        });
    ASSERT_TRUE(runEventLoopUntil(
        [&refused] { return refused.wait_for(0s) == std::future_status::ready; }));
    const SingleInstanceGuard::Answer answer = refused.get();
    EXPECT_EQ(answer.delivery, SingleInstanceGuard::Delivery::refused);
    EXPECT_EQ(answer.refusalReason, "its hotkey road is still being chosen");
    EXPECT_EQ(answeredBeforeTheAct, std::vector<bool>{true});
}

// A launch time on the monotonic clock, ago before now.
std::chrono::nanoseconds launchedAgo(std::chrono::milliseconds ago) {
    // A larger value of ago gives an earlier time: 1000ms yields a count 1,000,000,000 nanoseconds
    // below the present one, and 0ms yields the present.
    return std::chrono::steady_clock::now().time_since_epoch() - ago;
}

// The launch time is optional: a command encoded without one is still acknowledged and reaches the
// handler with nullopt.
TEST_F(SingleInstanceServerTest, AHotkeyCommandsLaunchTimeReachesTheHotkey) {
    ASSERT_TRUE(server.listen());
    const LaunchedHotkeyCommand timed{HotkeyCommand::press, launchedAgo(0ms)};
    EXPECT_EQ(launchWithMessage(SingleInstanceMessage::encodeHotkeyCommand(timed)),
              SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(launchWithMessage(SingleInstanceMessage::encodeHotkeyCommand(HotkeyCommand::release)),
              SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(hotkeyCommands,
              (std::vector<HotkeyCommand>{HotkeyCommand::press, HotkeyCommand::release}));
    // Compared exactly, so the encoding may not round the time.
    EXPECT_EQ(hotkeyLaunchTimes, (std::vector<std::optional<std::chrono::nanoseconds>>{
                                     timed.launchedAt, std::nullopt}));
}

// A busy instance reads a command late: its launch has said it failed and
// exited, so acting on it now would press a key the user let go long ago.
TEST_F(SingleInstanceServerTest, AHotkeyCommandReadAfterItsLaunchGaveUpIsDroppedAndRefused) {
    ASSERT_TRUE(server.listen());
    struct Case {
        const char* name;
        std::chrono::milliseconds launchedBefore;
        bool actedOn;
    };
    // The age of a command only grows between encoding and reading, so the refused rows hold on a
    // slow machine too. The last row is half a margin short of answerTimeout, hence still inside
    // the launch's wait, yet is refused: the server stops acting once less than answerMargin is
    // left for its answer to travel.
    const Case cases[] = {
        {"well within its launch's wait", 1000ms, true},
        {"past its launch's wait", SingleInstanceGuard::answerTimeout + 1000ms, false},
        {"minutes late", 6min, false},
        {"too close to the deadline for the answer to arrive",
         SingleInstanceGuard::answerTimeout - SingleInstanceServer::answerMargin / 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row so that the size below is 0 or 1. The log cannot be emptied the
        // same way, so its lines are counted as a difference.
        hotkeyCommands.clear();
        const qsizetype warnedBefore = warnings().size();
        const LaunchedHotkeyCommand command{HotkeyCommand::press, launchedAgo(c.launchedBefore)};
        EXPECT_EQ(launchWithMessage(SingleInstanceMessage::encodeHotkeyCommand(command)),
                  c.actedOn ? SingleInstanceGuard::Delivery::acknowledged
                            : SingleInstanceGuard::Delivery::refused);
        EXPECT_EQ(hotkeyCommands.size(), c.actedOn ? 1U : 0U);
        EXPECT_EQ(warnings().size() - warnedBefore, c.actedOn ? 0 : 1)
            << warnings().join(u'\n').toStdString();
    }
}

TEST_F(SingleInstanceServerTest, HandsLinksOverInOrderAndAPlainLaunchReopens) {
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(launchWith({"velmora://mode/Email", "velmora://stop"}),
              SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("velmora://mode/Email")),
                                   QUrl(QStringLiteral("velmora://stop"))}));
    // A launch that carries links must not reopen the app as well.
    EXPECT_EQ(reopens, 0);

    EXPECT_EQ(launchWith({}), SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(reopens, 1);
    // Still the two links of the first launch: the plain one added none.
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(SingleInstanceServerTest, ALinkThatDoesNotParseIsDroppedWithOneLine) {
    ASSERT_TRUE(server.listen());
    // The first link has an unclosed bracket in its host and the second is empty. Each is dropped
    // with its own log line, while the third still goes through and the launch as a whole is
    // acknowledged.
    EXPECT_EQ(launchWith({"http://[::1", "", "velmora://stop"}),
              SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("velmora://stop"))});
    EXPECT_EQ(warnings(), (QStringList{QStringLiteral("Ignoring a link that does not parse"),
                                       QStringLiteral("Ignoring a link that does not parse")}));
    EXPECT_EQ(reopens, 0);
}

TEST_F(SingleInstanceServerTest, BadRequestsAreRefusedWithOneLineEachAndChangeNothing) {
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(sendRaw("this is not a launch request\n"), SingleInstanceMessage::refused);
    // A megabyte is refused at its header; the refusal may race the rest of
    // the upload, so the peer sees it or a closed socket.
    QByteArray megabyte = SingleInstanceMessage::encode({std::string(1 << 20, 'x')});
    // Not-equal also holds for nullopt, so it accepts both a refusal and a close without an
    // answer.
    EXPECT_NE(sendRaw(megabyte), SingleInstanceMessage::acknowledged);
    // Overwrites every byte but keeps the length, so this upload is just as long and has no valid
    // header.
    megabyte.fill('y');
    EXPECT_NE(sendRaw(megabyte), SingleInstanceMessage::acknowledged);
    // One line for each of the three requests; a refused upload must not log again for the rest of
    // its bytes.
    EXPECT_EQ(warnings().size(), 3) << warnings().join(u'\n').toStdString();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(reopens, 0);

    // The server still answers a proper launch.
    EXPECT_EQ(launchWith({"velmora://stop"}), SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SingleInstanceServerTest, AHalfSentRequestEndsWithOneLineWhetherThePeerLeavesOrStalls) {
    ASSERT_TRUE(server.listen());
    // One well-formed message, cut short in two ways below: half of it, then its first ten bytes.
    const QByteArray whole = SingleInstanceMessage::encode({"velmora://stop"});
    {
        QLocalSocket leaving;
        leaving.connectToServer(QString::fromStdString(socketPath));
        ASSERT_TRUE(leaving.waitForConnected(5000));
        leaving.write(whole.first(whole.size() / 2));
        leaving.flush();
        leaving.disconnectFromServer();
    }
    // There is no answer to wait for, so the log line itself marks the moment the server noticed
    // the peer was gone.
    EXPECT_TRUE(runEventLoopUntil([this] { return warnings().size() == 1; }));
    EXPECT_EQ(warnings().value(0), QStringLiteral("A launch left before its request was complete"));

    QLocalSocket stalling;
    stalling.connectToServer(QString::fromStdString(socketPath));
    ASSERT_TRUE(stalling.waitForConnected(5000));
    stalling.write(whole.first(10));
    stalling.flush();
    // The condition never holds, so this simply turns the loop for 50ms and lets the server read
    // the ten bytes. Real time does not move the manual clock, so the connection must still be
    // open afterwards.
    runEventLoopUntil([] { return false; }, 50ms);
    EXPECT_EQ(stalling.state(), QLocalSocket::ConnectedState);
    // Reaching the limit exactly is enough to have the request dropped.
    clock.advance(SingleInstanceServer::readTimeout);
    EXPECT_TRUE(runEventLoopUntil(
        [&stalling] { return stalling.state() == QLocalSocket::UnconnectedState; }));
    // value() returns an empty string when the entry is missing, so a lost line fails the
    // comparison instead of crashing.
    EXPECT_EQ(warnings().value(1),
              QStringLiteral("Dropping a launch request that was not sent in time"));
    EXPECT_EQ(warnings().size(), 2);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(reopens, 0);
}

TEST_F(SingleInstanceServerTest, ListeningReplacesASocketACrashedInstanceLeft) {
    // A bound socket nobody listens on any more, as a killed instance leaves.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    // Called directly on the test thread, since no server has to answer. The leftover file must
    // read as no instance, or a launch after a crash would believe the app is running.
    EXPECT_EQ(SingleInstanceGuard::deliver(socketPath, SingleInstanceMessage::encode({}),
                                           std::chrono::steady_clock::now() + 1s),
              SingleInstanceGuard::Delivery::noInstance);

    // Binding to an existing path fails, so listen() can succeed only if the leftover file is
    // cleared first.
    ASSERT_TRUE(server.listen());
    EXPECT_EQ(launchWith({}), SingleInstanceGuard::Delivery::acknowledged);
    EXPECT_EQ(reopens, 1);
}

} // namespace
} // namespace velmora
