// Two real programs, on an X server of their own, with the test's own
// settings and runtime folder: the first is the instance, later launches
// hand it their links or their hotkey commands.
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/GeneratedModelDictation.h"
#include "Support/LoadScaledTime.h"
#include "Support/ProcessesWithEnvironment.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "Support/X11WindowProbe.h"
#include "Velmora/App/HotkeyCommandArgument.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "Velmora/App/SingleInstanceMessage.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

const QString program = QStringLiteral(DANTREL_BUILD_DIR "/dantrel");

// Holds two program slots, their logs and the socket location. A test calls configure, then start,
// then runs further launches that meet the instance through the runtime folder and settings file
// they all inherit from the test's environment. The instance is watched from outside only: by its
// log, its socket, its settings file, its windows and its process state.
class ProgramSingleInstanceTest : public testing::Test {
protected:
    // The variable has to be set before the location is asked for, so that the test looks for the
    // socket where the programs put it. With no location, value() throws and the test fails here.
    // The folder is open to its owner only, as the XDG rules demand of a runtime folder.
    void SetUp() override {
        const std::filesystem::path runtime = dantrel::test::TestEnvironment::root() / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        runtimeVariable.emplace("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        location = SingleInstanceGuard::Location::standard().value();
    }

    void TearDown() override { stopInstances(); }

    // Asks with SIGTERM first and kills only after 15 seconds. A slot that is not running is
    // skipped, so a test may call this itself to reuse a slot or look at what is left, and
    // TearDown may call it again.
    void stopInstances() {
        for (QProcess* instance : {&first, &second}) {
            if (instance->state() != QProcess::NotRunning) {
                ::kill(static_cast<pid_t>(instance->processId()), SIGTERM);
                if (!instance->waitForFinished(15'000)) {
                    instance->kill();
                    instance->waitForFinished();
                }
            }
        }
    }

    // Onboarded, no window at launch, and external control as given.
    static void configure(bool allowExternalControl) {
        UserDefaultsStore settings(UserDefaultsStore::standardFilePath());
        settings.setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
        settings.setString(QString(AppPreferencesKeys::onboardedProductSeries),
                           QStringLiteral("1.0"));
        // With no main window at launch, a main window that shows up later must come from
        // something the test did, as in the plain second launch.
        settings.setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), false);
        settings.setBoolean(QString(AppPreferencesKeys::externalURLRecordingEnabled),
                            allowExternalControl);
    }

    // The slot is told by its address: first gets first.log, anything else second.log. The caller
    // must therefore pass the member itself, not another QProcess.
    QString logPath(const QProcess& instance) const {
        return QString::fromStdString((dantrel::test::TestEnvironment::root() /
                                       (&instance == &first ? "first.log" : "second.log"))
                                          .string());
    }

    // Starts an instance and waits until it listens on a socket of its own
    // (not one a killed instance left).
    void start(QProcess& instance, const QStringList& arguments = {}) {
        // Taken before the launch, so that the socket file of a killed instance, which still
        // exists, does not pass for the new one's.
        const SocketStamp previous = socketStamp();
        // QProcess truncates the file by default, so a slot started again begins with an empty log
        // and earlier lines cannot satisfy or spoil a later check.
        instance.setStandardErrorFile(logPath(instance));
        instance.setStandardOutputFile(QProcess::nullDevice());
        instance.start(program, arguments);
        ASSERT_TRUE(instance.waitForStarted(5000));
        ASSERT_TRUE(runEventLoopUntil(
            [this, previous] {
                // Both halves are needed: the first rejects the time when no socket exists, the
                // second the time when the old one is still there.
                const SocketStamp current = socketStamp();
                return current != SocketStamp{} && current != previous;
            },
            20s))
            << "the instance never listened";
    }

    // Which socket file is there: its inode and change time (zero for none).
    using SocketStamp = std::pair<ino_t, long long>;
    // A file system may give a new socket the inode number just freed by the old one, so the
    // change time is compared as well, in nanoseconds: 5 s and 7 ns become 5,000,000,007. A failed
    // stat gives the zero pair, which start reads as no socket.
    SocketStamp socketStamp() const {
        struct stat status {};
        if (::stat(location.socketPath().c_str(), &status) != 0) {
            return {};
        }
        return {status.st_ino, status.st_ctim.tv_sec * 1'000'000'000LL + status.st_ctim.tv_nsec};
    }

    QString socketPath() const { return QString::fromStdString(location.socketPath().string()); }

    // Reads the whole file anew on each call, so a caller sees what the program has written so
    // far. A file that cannot be opened reads as an empty log, and a wait built on this simply
    // goes on.
    QString log(const QProcess& instance) const {
        QFile file(logPath(instance));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Builds a new store over the settings file on each call, so the answer is the mode the
    // instance has saved and not a copy the test loaded earlier.
    static QString activeModeName() {
        const auto settings =
            std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
        return ModeManager(settings).activeMode().name;
    }

    // A raw client: sends bytes, returns the answer (none when the instance
    // closed without one).
    std::optional<char> sendRaw(const QByteArray& bytes, bool leaveEarly = false) {
        QLocalSocket client;
        client.connectToServer(socketPath());
        EXPECT_TRUE(client.waitForConnected(5000));
        client.write(bytes);
        client.flush();
        if (leaveEarly) {
            // The bytes were flushed before this, so the instance gets the start of a request
            // followed by the end of the connection.
            client.disconnectFromServer();
            return std::nullopt;
        }
        // Either event ends the wait: an answer byte, or the instance closing the connection.
        // Without the second, a request dropped in silence would hold the test until the wait's
        // own limit.
        runEventLoopUntil([&client] {
            return client.bytesAvailable() > 0 || client.state() == QLocalSocket::UnconnectedState;
        });
        // Only the first byte counts as the answer. No byte gives nullopt, which compares unequal
        // to every answer code.
        return client.bytesAvailable() > 0 ? std::optional(client.read(1).front()) : std::nullopt;
    }

    // Optional because it is set in SetUp, once the folder exists. As the first member it is
    // destroyed last, after both processes.
    std::optional<dantrel::test::ScopedEnvironmentVariable> runtimeVariable;
    SingleInstanceGuard::Location location;
    QProcess first;
    QProcess second;
};

TEST_F(ProgramSingleInstanceTest, WithoutTheOptInOnlyTheRefusalsAreLogged) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    start(first);
    const QString modeBefore = activeModeName();

    // All five links go in one launch, which also tests that they are handled in the order given.
    const dantrel::test::CommandResult launch = dantrel::test::runCommand(
        program, {QStringLiteral("velmora://mode/EMAIL"), QStringLiteral("velmora://record"),
                  QStringLiteral("foo://bar"), QStringLiteral("dantrel://other"),
                  QStringLiteral("dantrel://auth/callback?code=1")});
    // The exit code tells whether the links were handed over, not whether they were acted on: it
    // is 0 although the instance turns each of them down.
    EXPECT_EQ(launch.exitCode, 0) << launch.standardError.toStdString();

    // The log is read once, without waiting, so the lines must be there by the time the launch has
    // exited.
    const QString log = this->log(first);
    const QStringList expected{
        QStringLiteral("Ignoring velmora://mode because external URL recording is disabled"),
        QStringLiteral("Ignoring velmora://record because external URL recording is disabled"),
        QStringLiteral("Ignoring URL with unsupported scheme: foo"),
        QStringLiteral("Unknown URL scheme action: other"),
        QStringLiteral("Auth callback rejected: "),
    };
    // Each search begins where the last line was found, which checks the order as well as the
    // presence. A missing line leaves the position as it was: after a hit at 120 and a miss at -1
    // it stays 120, so one missing line does not make the later ones fail too.
    qsizetype from = 0;
    for (const QString& line : expected) {
        const qsizetype at = log.indexOf(line, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << line.toStdString() << "\n"
                         << log.toStdString();
        from = std::max(from, at);
    }
    EXPECT_EQ(activeModeName(), modeBefore);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramSingleInstanceTest, WithTheOptInAModeLinkSwitchesTheRunningInstance) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(true);
    start(first);
    // A precondition: if Email were already active, the link below would prove nothing.
    ASSERT_NE(activeModeName(), QStringLiteral("Email"));

    // The link says EMAIL and the mode is called Email, so this also covers that the name is
    // matched without regard to case.
    EXPECT_EQ(dantrel::test::runCommand(program, {QStringLiteral("velmora://mode/EMAIL")}).exitCode,
              0);
    EXPECT_EQ(activeModeName(), QStringLiteral("Email"));

    // An unknown name and a stop while idle change nothing.
    EXPECT_EQ(dantrel::test::runCommand(program, {QStringLiteral("velmora://mode/Nothing"),
                                                  QStringLiteral("velmora://stop")})
                  .exitCode,
              0);
    EXPECT_EQ(activeModeName(), QStringLiteral("Email"));
    // With the opt-in given, even the link naming an unknown mode must not be logged as refused.
    EXPECT_FALSE(log(first).contains(QStringLiteral("Ignoring velmora://")));
}

TEST_F(ProgramSingleInstanceTest, APlainSecondLaunchShowsTheMainWindow) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    start(first);
    EXPECT_EQ(dantrel::test::runCommand(program, {}).exitCode, 0);
    EXPECT_TRUE(dantrel::test::X11WindowProbe::waitForMappedWindow(QStringLiteral("Dantrel"), 10s)
                    .has_value())
        << "the main window did not appear";
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramSingleInstanceTest, AKilledInstanceIsReplacedByTheNextLaunch) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    start(first);
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(5000));
    // SIGKILL leaves the program no chance to remove its socket. The test is about that leftover
    // file, so it stops here if there is none.
    ASSERT_TRUE(QFileInfo::exists(socketPath())) << "the killed instance left no socket";

    start(second);
    // The link has to turn up in the second instance's log, which shows that later launches reach
    // the new socket and not the dead one.
    EXPECT_EQ(dantrel::test::runCommand(program, {QStringLiteral("dantrel://other")}).exitCode, 0);
    EXPECT_TRUE(log(second).contains(QStringLiteral("Unknown URL scheme action: other")));
}

TEST_F(ProgramSingleInstanceTest, TwoLaunchesAtOnceLeaveOneInstance) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    // The start helper is not used here: it waits for one instance to listen before it returns,
    // and the two launches have to overlap.
    for (QProcess* instance : {&first, &second}) {
        instance->setStandardErrorFile(logPath(*instance));
        instance->start(program, {});
    }
    ASSERT_TRUE(runEventLoopUntil(
        [this] {
            return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning;
        },
        20s));
    // Either launch may win. If first has ended, second must be the one running, and the other way
    // round. If both have ended, first counts as the ended one and the last check fails on second.
    QProcess& ended = first.state() == QProcess::NotRunning ? first : second;
    QProcess& running = &ended == &first ? second : first;
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0) << log(ended).toStdString();
    // Half a second more catches a winner that ends shortly after the loser.
    runEventLoopUntil([] { return false; }, 500ms);
    EXPECT_EQ(running.state(), QProcess::Running);
}

TEST_F(ProgramSingleInstanceTest, GarbageOversizedAndHalfSentRequestsLeaveTheInstanceAnswering) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    start(first);
    EXPECT_EQ(sendRaw("garbage\n"), SingleInstanceMessage::refused);
    // 1 << 20 is 1,048,576 bytes with no line end. The instance may refuse or just close the
    // connection, so only an acknowledgement is ruled out.
    EXPECT_NE(sendRaw(QByteArray(1 << 20, 'D')), SingleInstanceMessage::acknowledged);
    const QByteArray whole = SingleInstanceMessage::encode({"dantrel://other"});
    // A valid request without its last three bytes, from a client that leaves at once. It carries
    // the same link as the complete launch below, so acting on it would show as a second log line.
    sendRaw(whole.first(whole.size() - 3), true);

    EXPECT_EQ(dantrel::test::runCommand(program, {QStringLiteral("dantrel://other")}).exitCode, 0);
    const QString log = this->log(first);
    // The two are the garbage and the oversized request; the half-sent one has a line of its own.
    // The link is counted once, for the last launch, which also shows that the instance still
    // answers after all three.
    EXPECT_EQ(log.count(QStringLiteral("Ignoring a launch request because")), 2)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("A launch left before its request was complete")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Unknown URL scheme action: other")), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A Wayland session's instance takes its hotkey from the compositor's key
// binding, which runs `dantrel --hotkey ...`; the windows stay on the test's
// X server.
class ProgramHotkeyCommandTest : public ProgramSingleInstanceTest {
protected:
    // Polls the log until the line has appeared at least count times, or gives up after 20 seconds
    // and returns false. Use it for lines that may come after a command was answered; a plain
    // contains is for lines that must already be there or must be absent.
    bool logGets(const QProcess& instance, const QString& line, qsizetype count = 1) {
        return runEventLoopUntil([&] { return log(instance).count(line) >= count; }, 20s);
    }

    // Blocks until the launch has ended, so it cannot serve where a test has to act while the
    // launch is still waiting for its answer.
    static dantrel::test::CommandResult hotkey(const char* word) {
        return dantrel::test::runCommand(program,
                                         {QStringLiteral("--hotkey"), QString::fromLatin1(word)});
    }

    // Ends before the backend's value, so it matches whichever backend is chosen.
    const QString recordingStart = QStringLiteral("startRecording: selectedBackend=");
    // Set as a member, it is in place before a test body starts any program. A test that needs
    // another session type covers it with a variable of its own for its scope.
    dantrel::test::ScopedEnvironmentVariable waylandSession{"XDG_SESSION_TYPE", "wayland"};
};

TEST_F(ProgramHotkeyCommandTest, PressReleaseAndTapActAsTheRecordingHotkeyOfTheInstance) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    start(first);
    // Commands are sent only once the log names the road; a listening socket alone does not show
    // which one was chosen.
    ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding")))
        << log(first).toStdString();

    // A tap toggles: the recording starts.
    const dantrel::test::CommandResult tap = hotkey("tap");
    EXPECT_EQ(tap.exitCode, 0) << tap.standardError.toStdString();
    EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();

    // A release without a press, then a press held past the hold threshold
    // and its release: each is acknowledged, and the hold acts on the
    // recording again.
    EXPECT_EQ(hotkey("release").exitCode, 0);
    EXPECT_EQ(hotkey("press").exitCode, 0);
    runEventLoopUntil([] { return false; }, 400ms);
    EXPECT_EQ(hotkey("release").exitCode, 0);
    // Checked after the whole sequence, so it covers the release without a press as well as the
    // tap and the hold.
    EXPECT_FALSE(log(first).contains(QStringLiteral("Refusing the hotkey command")))
        << log(first).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramHotkeyCommandTest, WithoutASessionBusTheCommandsStillReachTheInstance) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    // A session bus nobody answers at, as where the session has none.
    const dantrel::test::ScopedEnvironmentVariable noBus(
        "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/dantrel-test-session-bus");
    configure(false);
    start(first);
    // The text stops before the closing bracket, so whatever reason follows in the log still
    // matches.
    ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding (no "
                                              "session bus")))
        << log(first).toStdString();

    const dantrel::test::CommandResult tap = hotkey("tap");
    EXPECT_EQ(tap.exitCode, 0) << tap.standardError.toStdString();
    EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();
    EXPECT_FALSE(log(first).contains(QStringLiteral("Refusing the hotkey command")));
}

// No address at all, as where a compositor was started from a console:
// libdbus would start a bus of its own through the X display, with the
// desktop's portals, keyring and accessibility bus on it, and the portal's
// first answer would keep the hotkey's road waiting 25 s.
TEST_F(ProgramHotkeyCommandTest, WithoutASessionBusAddressNoBusIsStartedAndCommandsActAtOnce) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const dantrel::test::ScopedEnvironmentVariable noAddress("DBUS_SESSION_BUS_ADDRESS",
                                                             std::nullopt);
    // Every process the instance starts inherits it.
    const QByteArray mark = "DANTREL_SESSION_BUS_TEST=" + QByteArray::number(::getpid());
    const dantrel::test::ScopedEnvironmentVariable marked("DANTREL_SESSION_BUS_TEST",
                                                          QByteArray::number(::getpid()));
    configure(false);
    start(first);
    ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding (no "
                                              "session bus")))
        << log(first).toStdString();
    EXPECT_TRUE(log(first).contains(QStringLiteral("Dantrel runs without a session bus")));

    const dantrel::test::CommandResult tap = hotkey("tap");
    EXPECT_EQ(tap.exitCode, 0) << tap.standardError.toStdString();
    EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();
    EXPECT_EQ(hotkey("tap").exitCode, 0);

    // The instance carries the mark too, so it has to be gone before the search; what is still
    // found then was started by it and outlived it.
    stopInstances();
    const QList<qint64> left = dantrel::test::processesWithEnvironment(mark);
    EXPECT_TRUE(left.isEmpty()) << dantrel::test::describeProcesses(left).toStdString();
    // Comes after an EXPECT, not an ASSERT, so leftovers are ended even when the check has failed
    // and do not stay behind on the machine.
    dantrel::test::stopProcessesWithEnvironment(mark);
}

TEST_F(ProgramHotkeyCommandTest, WithoutAnInstanceTheCommandStartsDantrelAndActsOnIt) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    // The command's own process becomes the instance here. The helper returns once it listens, and
    // the tap it was started with must still be carried out.
    start(first, {QStringLiteral("--hotkey"), QStringLiteral("tap")});
    EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // A later command reaches the instance it started.
    EXPECT_EQ(hotkey("tap").exitCode, 0);
}

TEST_F(ProgramHotkeyCommandTest, WithoutAnInstancePressAndReleaseStartDantrelAsTheirKeyEvent) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const struct {
        const char* word;
        // A press held past the hold threshold records; a release without
        // its press is dropped.
        bool records;
    } cases[] = {{"press", true}, {"release", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        configure(false);
        // The slot is used again for each case. Its log starts empty, so a recording logged in the
        // press case cannot be mistaken for one in the release case.
        start(first, {QStringLiteral("--hotkey"), QString::fromLatin1(c.word)});
        ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding")))
            << log(first).toStdString();
        if (c.records) {
            EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();
            EXPECT_EQ(hotkey("release").exitCode, 0);
        } else {
            // Nothing is logged that could be waited for, so the test allows half a second in
            // which a wrongly started recording would show.
            runEventLoopUntil([] { return false; }, 500ms);
            EXPECT_FALSE(log(first).contains(recordingStart)) << log(first).toStdString();
            // The instance it started takes the next command.
            EXPECT_EQ(hotkey("tap").exitCode, 0);
            EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();
        }
        EXPECT_FALSE(log(first).contains(QStringLiteral("takes no commands")));
        EXPECT_EQ(first.state(), QProcess::Running);
        // Ends the instance so that the next case really starts without one; a QProcess that is
        // still running could not be started again either.
        stopInstances();
    }
}

TEST_F(ProgramHotkeyCommandTest, ATapHandedOverWhileTheRecordingIsSavedIsAnsweredAndCancelsIt) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    // Kept in this scope so that the source lasts through the whole recording. It and the
    // dictation settings must be in place before the instance starts.
    const std::unique_ptr<dantrel::test::PulseTestSource> microphone =
        dantrel::test::PulseTestSource::sine();
    dantrel::test::storeGeneratedModelDictation(*microphone);
    start(first);
    ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding")));
    ASSERT_EQ(hotkey("tap").exitCode, 0);
    // Waits for the line that says the recording runs, not the earlier one that only reports the
    // attempt, so that the next tap has a recording to stop.
    ASSERT_TRUE(logGets(first, QStringLiteral("Recording started"))) << log(first).toStdString();
    runEventLoopUntil([] { return false; }, 500ms);

    // The tap that stops the recording and the next one both wait at the
    // socket while the instance stands still, so the second is read as soon
    // as the first has begun the saving.
    const auto instance = static_cast<pid_t>(first.processId());
    ::kill(instance, SIGSTOP);
    // Started as a process of its own instead of through the hotkey helper, which would block: the
    // stopped instance cannot answer until SIGCONT, further down.
    QProcess stopping;
    stopping.start(program, {QStringLiteral("--hotkey"), QStringLiteral("tap")});
    ASSERT_TRUE(stopping.waitForStarted(dantrel::test::loadScaledMilliseconds(5'000)));
    // The pause lets the first tap reach the socket before the second is launched, so they queue
    // in that order. Both pauses together are about 600 ms, well inside the 5 seconds after which
    // a launch gives up on an answer.
    runEventLoopUntil([] { return false; }, 300ms);
    QProcess during;
    during.start(program, {QStringLiteral("--hotkey"), QStringLiteral("tap")});
    ASSERT_TRUE(during.waitForStarted(dantrel::test::loadScaledMilliseconds(5'000)));
    runEventLoopUntil([] { return false; }, 300ms);
    ::kill(instance, SIGCONT);
    ASSERT_TRUE(stopping.waitForFinished(dantrel::test::loadScaledMilliseconds(10'000)));
    EXPECT_EQ(stopping.exitCode(), 0) << stopping.readAllStandardError().toStdString();
    ASSERT_TRUE(during.waitForFinished(dantrel::test::loadScaledMilliseconds(10'000)));
    EXPECT_EQ(during.exitCode(), 0) << during.readAllStandardError().toStdString();

    // A tap while the recording is saved cancels it, as a toggle does.
    EXPECT_TRUE(logGets(first, QStringLiteral("Recording cancelled"))) << log(first).toStdString();
    runEventLoopUntil([] { return false; }, 1s);
    EXPECT_FALSE(log(first).contains(QStringLiteral("Transcription complete")))
        << log(first).toStdString();
    // One start in the whole log: the second tap cancelled the saving and did not begin a new
    // recording.
    EXPECT_EQ(log(first).count(recordingStart), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(ProgramHotkeyCommandTest, UnknownWordsPrintTheUsageAndExitWithTwo) {
    // An unknown word, no word, the joined form with a capital letter, and an empty word. These
    // launches should end at their arguments, which is why this test does not ask for a private
    // display.
    const std::vector<QStringList> cases{
        {QStringLiteral("--hotkey"), QStringLiteral("hold")},
        {QStringLiteral("--hotkey")},
        {QStringLiteral("--hotkey=Press")},
        {QStringLiteral("--hotkey"), QStringLiteral("")},
    };
    for (const QStringList& arguments : cases) {
        const dantrel::test::CommandResult launch = dantrel::test::runCommand(program, arguments);
        EXPECT_EQ(launch.exitCode, HotkeyCommandArgument::usageExitCode)
            << arguments.join(' ').toStdString();
        EXPECT_EQ(launch.standardError.trimmed(),
                  QString::fromLatin1(HotkeyCommandArgument::usage));
    }
    // None of them became an instance.
    EXPECT_FALSE(QFileInfo::exists(socketPath()));
}

TEST_F(ProgramHotkeyCommandTest, AnInstanceOnTheX11KeyGrabRefusesTheCommand) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    // Covers the fixture's wayland value for this test only; the earlier value comes back at the
    // end of the scope. It must precede the start, since the instance takes its environment at
    // launch.
    const dantrel::test::ScopedEnvironmentVariable x11Session("XDG_SESSION_TYPE", "x11");
    configure(false);
    start(first);
    const dantrel::test::CommandResult press = hotkey("press");
    EXPECT_EQ(press.exitCode, 1);
    // The line says why.
    EXPECT_TRUE(press.standardError.contains(
        QStringLiteral("refused the request: its hotkey road is X11 key grab, which takes no "
                       "commands.")))
        << press.standardError.toStdString();
    EXPECT_TRUE(logGets(first, QStringLiteral("Refusing the hotkey command press")));
    EXPECT_FALSE(log(first).contains(recordingStart));
}

// The first-run setup swallows the hotkey; the compositor's binding that
// ran the command is told so instead of a success nothing acted on.
TEST_F(ProgramHotkeyCommandTest, WhileTheFirstRunSetupIsOpenTheCommandIsRefusedWithWhy) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    // Has to follow configure, which has just marked the setup as done, and come before the start.
    UserDefaultsStore(UserDefaultsStore::standardFilePath())
        .setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), false);
    start(first);
    ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding")))
        << log(first).toStdString();
    const dantrel::test::CommandResult tap = hotkey("tap");
    EXPECT_EQ(tap.exitCode, 1);
    EXPECT_TRUE(tap.standardError.contains(QStringLiteral("its first-run setup is open")))
        << tap.standardError.toStdString();
    EXPECT_FALSE(log(first).contains(recordingStart)) << log(first).toStdString();
}

// An instance too busy to answer (stopped here) while the compositor runs a
// press: the launch says it failed and exits 1, and the instance, once it
// reads the command, drops it instead of starting a take nobody holds the
// key for. A press and release after it act as ever.
TEST_F(ProgramHotkeyCommandTest, APressItsLaunchGaveUpOnIsNeverActedOnLater) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    configure(false);
    start(first);
    ASSERT_TRUE(logGets(first, QStringLiteral("Global hotkey road: Compositor key binding")))
        << log(first).toStdString();

    const auto instance = static_cast<pid_t>(first.processId());
    ASSERT_EQ(::kill(instance, SIGSTOP), 0);
    // The kernel still accepts a connection for a stopped process that listens, so the launch
    // connects, sends its command and then waits in vain for the answer.
    const dantrel::test::CommandResult press = hotkey("press");
    // Resumed before any result is checked: an ASSERT failing while the instance is stopped would
    // leave it so, and the SIGTERM from TearDown stays pending until a process is continued.
    ASSERT_EQ(::kill(instance, SIGCONT), 0);
    EXPECT_EQ(press.exitCode, 1);
    EXPECT_TRUE(press.standardError.contains(QStringLiteral("did not answer within 5 seconds")))
        << press.standardError.toStdString();
    EXPECT_TRUE(logGets(first, QStringLiteral("Dropping the hotkey command press: it was read "
                                              "after its launch gave up waiting")))
        << log(first).toStdString();
    // Its release, later, finds no press down and changes nothing.
    EXPECT_EQ(hotkey("release").exitCode, 0);
    EXPECT_FALSE(log(first).contains(recordingStart)) << log(first).toStdString();

    EXPECT_EQ(hotkey("press").exitCode, 0);
    // Waiting for the recording also keeps the key held long enough; a release sent straight after
    // the press could fall short of the hold threshold.
    EXPECT_TRUE(logGets(first, recordingStart)) << log(first).toStdString();
    EXPECT_EQ(hotkey("release").exitCode, 0);
    // Exactly one start, from the second press. Had the abandoned press been acted on late, there
    // would be two.
    EXPECT_EQ(log(first).count(recordingStart), 1) << log(first).toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
} // namespace velmora
