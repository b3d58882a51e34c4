/*
 * Runs the agent executor against real child processes while time, links and the home folder are
 * under the test's control. Most tests run execute to its end and compare the whole result; those
 * about time limits, replacement and cancelling use start, act while the command is still running,
 * and then wait on the event loop. The launch fixture replaces the XDG data folders with its own
 * desktop entries, and the volume fixture brings up its own PulseAudio server.
 */
#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionSafetyPolicy.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Description and destructive mark keep their defaults, so the outcomes below rest on type and
// target alone.
AgentAction action(AgentActionType type, QString target) {
    AgentAction result;
    result.type = type;
    result.target = std::move(target);
    return result;
}

// The action is part of the compared value, so each comparison also checks that the result hands
// back the action it was given.
AgentExecutionResult expected(bool success, QString output, const AgentAction& action) {
    return AgentExecutionResult{.success = success, .output = std::move(output), .action = action};
}

// An executor on a manual clock whose home folder is a temporary folder and
// whose opener records what it was given.
class AgentExecutorTests : public ::testing::Test {
protected:
    // The callbacks capture this, so the executor must not outlive the fixture; each test keeps it
    // as a local.
    AgentExecutor makeExecutor(QString executableOverride = QString()) {
        return AgentExecutor(
            [this, executableOverride](AgentProcessRequest request) {
                // Recorded before the program is swapped, so requests shows what the executor
                // asked for and not what was started in its place.
                requests.push_back(request);
                if (!executableOverride.isEmpty()) {
                    request.executable = executableOverride;
                }
                return AgentExecutor::makeProcessOperation(std::move(request), clock);
            },
            [this](QUrl url) -> QCoro::Task<bool> {
                // The fully encoded form makes the escapes in a search address visible to the
                // comparison.
                openedUrls.push_back(url.toString(QUrl::FullyEncoded));
                co_return openerAccepts;
            },
            home.path());
    }

    // Starts an execution and keeps its result when it ends.
    struct Running {
        // Empty until the execution has ended, which is what wait() looks for.
        std::optional<AgentExecutionResult> result;
        std::optional<QCoro::Task<>> task;
        bool wait() {
            return dantrel::test::runEventLoopUntil([this] { return result.has_value(); });
        }
    };
    // Returns while the command is still running. A QCoro task starts at once and runs to its
    // first suspension, so isExecuting() can be checked directly after this call.
    static std::unique_ptr<Running> start(AgentExecutor& executor, AgentAction action,
                                          std::stop_token stopToken = {}) {
        // Kept on the heap because the coroutine writes through a reference to it; the address
        // must stay the same after this function has returned.
        auto running = std::make_unique<Running>();
        // Captures nothing on purpose: a coroutine's parameters live in its frame, but captures
        // would live in this closure, which is gone once start returns. The executor is passed by
        // reference and has to outlive the run.
        const auto body = [](AgentExecutor& executor, AgentAction action, std::stop_token stopToken,
                             Running& running) -> QCoro::Task<> {
            running.result = co_await executor.execute(std::move(action), std::move(stopToken));
        };
        running->task.emplace(body(executor, std::move(action), std::move(stopToken), *running));
        return running;
    }

    dantrel::test::ManualClock clock;
    const QTemporaryDir home;
    std::vector<AgentProcessRequest> requests;
    std::vector<QString> openedUrls;
    // Set to false to make the opener refuse an address, though it still records it.
    bool openerAccepts = true;
};

TEST_F(AgentExecutorTests, ShellCommandsRunInTheHomeFolderWithTheResultTable) {
    AgentExecutor executor = makeExecutor();
    struct Case {
        QString command;
        bool success;
        QString output;
    };
    // Blank output is replaced by a fixed text, "Done" after success and "Command failed" after a
    // failure. The ls row leaves the output empty as a sign that its message is checked by
    // content, since the wording belongs to ls and not to the executor.
    const std::vector<Case> cases{
        {QStringLiteral("pwd"), true, QDir(home.path()).canonicalPath()},
        {QStringLiteral("printf '  '"), true, QStringLiteral("Done")},
        {QStringLiteral("false"), false, QStringLiteral("Command failed")},
        {QStringLiteral("ls no-such-file"), false, QString()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.command.toStdString());
        const AgentAction command = action(AgentActionType::runShellCommand, testCase.command);
        const AgentExecutionResult result = dantrel::test::runTask(executor.execute(command));
        EXPECT_EQ(result.success, testCase.success);
        if (testCase.output.isEmpty()) {
            EXPECT_TRUE(result.output.contains(QStringLiteral("no-such-file")))
                << result.output.toStdString();
            // The error text keeps its closing line break, unlike the output of pwd above, which
            // is compared without one.
            EXPECT_TRUE(result.output.endsWith(u'\n'));
        } else {
            EXPECT_EQ(result.output, testCase.output);
        }
        // By the time the task ends, the result is already published and the busy state is over.
        EXPECT_EQ(executor.lastResult(), result);
        EXPECT_FALSE(executor.isExecuting());
    }
    // Commands that end in time leave no time limit armed.
    EXPECT_EQ(clock.pendingAlarmCount(), 0u);
    // The command is one argument of sh -c, exactly as dictated.
    EXPECT_EQ(requests.back().executable, QStringLiteral("/bin/sh"));
    EXPECT_EQ(requests.back().arguments,
              (QStringList{QStringLiteral("-c"), QStringLiteral("ls no-such-file")}));
}

TEST_F(AgentExecutorTests, WhatStartsNoProcess) {
    AgentExecutor executor = makeExecutor();
    // Refused by the safety policy for its semicolon; the policy's reason becomes the output.
    const AgentAction refused =
        action(AgentActionType::runShellCommand, QStringLiteral("echo a; touch b"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(refused)),
              expected(false, AgentExecutionSafetyPolicy::shellOperatorReason, refused));
    const AgentAction unknown = action(AgentActionType::unknown, QStringLiteral("hum"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(unknown)),
              expected(false, QStringLiteral("Could not understand the command"), unknown));
    // The safety policy allows this script, so the failure comes from the executor itself, and it
    // comes without any process being started.
    const AgentAction otherScript =
        action(AgentActionType::runAppleScript, QStringLiteral("display dialog \"hi\""));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(otherScript)),
              expected(false, QStringLiteral("AppleScript failed"), otherScript));
    // A blank in the host name makes the URL invalid, so the opener is never asked.
    const AgentAction badAddress = action(AgentActionType::openURL, QStringLiteral("http://a b"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(badAddress)),
              expected(false, QStringLiteral("Invalid URL"), badAddress));
    // Closes all four cases at once: neither a process request nor an address may have been
    // recorded on the way.
    EXPECT_TRUE(requests.empty());
    EXPECT_TRUE(openedUrls.empty());
}

TEST_F(AgentExecutorTests, AProgramThatCannotStartFails) {
    // Replaces /bin/sh itself. A missing program inside the command would be reported by the
    // shell; here the start fails and the system's error text follows "Failed: ".
    AgentExecutor executor = makeExecutor(QStringLiteral("/nonexistent/sh"));
    const AgentAction command = action(AgentActionType::runShellCommand, QStringLiteral("true"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(command)),
              expected(false, QStringLiteral("Failed: No such file or directory"), command));
}

TEST_F(AgentExecutorTests, TheTimeLimitStopsACommand) {
    AgentExecutor executor = makeExecutor();
    const AgentAction command =
        action(AgentActionType::runShellCommand, QStringLiteral("sleep 30"));
    // Started without waiting, because the clock has to move while the command runs; running it to
    // the end first would leave no chance to advance it.
    const auto running = start(executor, command);
    EXPECT_TRUE(executor.isExecuting());
    // Reaches the limit at once in manual time, long before the real 30 seconds of sleep are over.
    clock.advance(AgentExecutor::commandTimeLimit);
    ASSERT_TRUE(running->wait());
    EXPECT_EQ(*running->result, expected(false, QStringLiteral("Command failed"), command));
    EXPECT_EQ(executor.lastResult(), running->result);
    EXPECT_FALSE(executor.isExecuting());
    clock.advance(1s);
}

TEST_F(AgentExecutorTests, ANewerExecutionStopsTheOlderOneAndAloneIsPublished) {
    AgentExecutor executor = makeExecutor();
    const AgentAction first = action(AgentActionType::runShellCommand, QStringLiteral("sleep 30"));
    const AgentAction second = action(AgentActionType::runShellCommand, QStringLiteral("sleep 30"));
    const auto older = start(executor, first);
    const auto newer = start(executor, second);
    // The clock has not moved yet, so the older command can only have been ended by the start of
    // the newer one, not by its time limit.
    ASSERT_TRUE(older->wait());
    EXPECT_EQ(*older->result, expected(false, QStringLiteral("Command failed"), first));
    // The end of the older run must neither clear the busy state, which now belongs to the newer
    // run, nor publish its result.
    EXPECT_TRUE(executor.isExecuting());
    // Both commands have the same text and fail alike, so their results are equal; this check,
    // made before the newer one ends, is what tells them apart.
    EXPECT_EQ(executor.lastResult(), std::nullopt);
    clock.advance(AgentExecutor::commandTimeLimit);
    ASSERT_TRUE(newer->wait());
    EXPECT_FALSE(executor.isExecuting());
    EXPECT_EQ(executor.lastResult(), newer->result);
    clock.advance(1s);
}

TEST_F(AgentExecutorTests, CancellingStopsTheChildAndPublishesNothing) {
    AgentExecutor executor = makeExecutor();
    // A finished run first leaves a published result that the cancelled one could wrongly
    // overwrite.
    const AgentAction before =
        action(AgentActionType::runShellCommand, QStringLiteral("echo before"));
    dantrel::test::runTask(executor.execute(before));
    std::stop_source stop;
    const AgentAction command =
        action(AgentActionType::runShellCommand, QStringLiteral("sleep 30"));
    const auto running = start(executor, command, stop.get_token());
    stop.request_stop();
    ASSERT_TRUE(running->wait());
    EXPECT_EQ(*running->result, expected(false, QStringLiteral("Command failed"), command));
    EXPECT_FALSE(executor.isExecuting());
    // Still the earlier result: a cancelled run reports to its caller only.
    EXPECT_EQ(executor.lastResult()->output, QStringLiteral("before"));
    clock.advance(1s);

    // Cancelled before anything started: nothing starts.
    const auto late = start(executor, command, stop.get_token());
    ASSERT_TRUE(late->wait());
    // The text differs from the run above because no child was there to be stopped; the stop token
    // was already set when execute was called.
    EXPECT_EQ(*late->result,
              expected(false, QStringLiteral("Failed: The operation was cancelled"), command));
}

TEST_F(AgentExecutorTests, LinksAndSearchesGoToTheOpener) {
    AgentExecutor executor = makeExecutor();
    const AgentAction link =
        action(AgentActionType::openURL, QStringLiteral("https://example.com/a?b=c"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(link)),
              expected(true, QStringLiteral("Opened https://example.com/a?b=c"), link));
    // The output shows the query as it was given, while the address carries it encoded: the blank
    // becomes %20 and é becomes its two UTF-8 bytes, %C3%A9.
    const AgentAction search = action(AgentActionType::webSearch, QStringLiteral("a b&c=d/é"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(search)),
              expected(true, QStringLiteral("Searching: a b&c=d/é"), search));
    EXPECT_EQ(openedUrls,
              (std::vector<QString>{
                  QStringLiteral("https://example.com/a?b=c"),
                  AgentExecutor::searchAddressPrefix + QStringLiteral("a%20b&c=d/%C3%A9"),
              }));

    // The same two actions once more, now refused by the opener; links and searches each have
    // their own failure text.
    openerAccepts = false;
    EXPECT_EQ(dantrel::test::runTask(executor.execute(link)),
              expected(false, QStringLiteral("Failed to open URL"), link));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(search)),
              expected(false, QStringLiteral("Failed to open browser"), search));
    EXPECT_TRUE(requests.empty());
}

// Applications installed in a temporary data folder; each writes the
// arguments it was given into a marker file.
class AgentExecutorLaunchTests : public AgentExecutorTests {
protected:
    // The variables take their paths from data, so data must stay declared before them. The "home"
    // folder is never created, which leaves system/applications as the one source of entries and
    // keeps the machine's own applications out of the lookup.
    AgentExecutorLaunchTests()
        : dataHome("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8())
        , dataDirs("XDG_DATA_DIRS", data.filePath(QStringLiteral("system")).toUtf8()) {
        QDir().mkpath(data.filePath(QStringLiteral("system/applications")));
        // The dollar signs are escaped three times over. C++ turns four backslashes into two, the
        // desktop entry's string rules turn two into one, and its quoting rules remove the last,
        // so the shell receives echo $# $1. The word marker becomes $0 and "first arg" becomes $1.
        // The %1 is filled in here with the marker path, while %U stays for the launcher to
        // expand.
        writeEntry(QStringLiteral("markers.desktop"),
                   QStringLiteral(
                       "[Desktop Entry]\nType=Application\nName=Marker Maker\n"
                       "Exec=/bin/sh -c \"echo \\\\$# \\\\$1 > '%1'\" marker \"first arg\" %U\n")
                       .arg(marker()));
        // Can be found by its name, but its program does not exist, so the lookup succeeds and the
        // start fails.
        writeEntry(QStringLiteral("broken.desktop"),
                   QStringLiteral("[Desktop Entry]\nName=Broken\nExec=/nonexistent/app\n"));
    }

    QString marker() const { return data.filePath(QStringLiteral("marker")); }
    // Returns void because ASSERT_TRUE leaves the function with a plain return; a failed open ends
    // only this call, not the constructor.
    void writeEntry(const QString& name, const QString& content) {
        QFile file(data.filePath(QStringLiteral("system/applications/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }

    const QTemporaryDir data;
    const dantrel::test::ScopedEnvironmentVariable dataHome;
    const dantrel::test::ScopedEnvironmentVariable dataDirs;
};

TEST_F(AgentExecutorLaunchTests, LaunchesByIdOrNameWithoutAShell) {
    AgentExecutor executor = makeExecutor();
    // The first name matches the entry's Name and the second its file name without .desktop, each
    // in other letter case.
    for (const QString& name : {QStringLiteral("marker maker"), QStringLiteral("MARKERS")}) {
        // Without this, the second round would find the first round's file and pass before its own
        // application had written anything.
        QFile::remove(marker());
        const AgentAction launch = action(AgentActionType::launchApp, name);
        EXPECT_EQ(dantrel::test::runTask(executor.execute(launch)),
                  expected(true, QStringLiteral("Launched ") + name, launch));
        // The launch reports success without waiting for the application to finish. Size is
        // checked rather than existence because the shell creates the file empty before echo
        // writes to it.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return QFile(marker()).size() > 0; }));
        QFile written(marker());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // A count of 1 proves two things: the quoted argument was not split at its blank, and %U
        // vanished instead of being passed on as an empty or literal argument.
        EXPECT_EQ(written.readAll(), QByteArray("1 first arg\n"));
    }
}

TEST_F(AgentExecutorLaunchTests, MissingOrBrokenApplications) {
    AgentExecutor executor = makeExecutor();
    const AgentAction missing = action(AgentActionType::launchApp, QStringLiteral("Nosuchapp"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(missing)),
              expected(false, QStringLiteral("App 'Nosuchapp' not found"), missing));
    const AgentAction broken = action(AgentActionType::launchApp, QStringLiteral("Broken"));
    const AgentExecutionResult result = dantrel::test::runTask(executor.execute(broken));
    EXPECT_FALSE(result.success);
    // Only the prefix is fixed; the rest describes the system's error and is printed if the check
    // fails.
    EXPECT_TRUE(result.output.startsWith(QStringLiteral("Failed to launch: ")))
        << result.output.toStdString();
    // Launching does not go through the process operation that shell commands use.
    EXPECT_TRUE(requests.empty());
}

// A PulseAudio server of this test alone whose default sink is a null sink.
class AgentExecutorVolumeTests : public AgentExecutorTests {
protected:
    void SetUp() override {
        const QString socket = runtime.filePath(QStringLiteral("native"));
        server.setProgram(QStringLiteral("pulseaudio"));
        // The -n switch keeps the default startup script from being loaded, so the server has only
        // the two modules named here and the null sink is its one sink, hence the default. An idle
        // time of -1 keeps the server from quitting while no client is connected.
        server.setArguments(
            {QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--disallow-exit=yes"), QStringLiteral("--disable-shm=yes"),
             QStringLiteral("--use-pid-file=no"), QStringLiteral("-n"),
             QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1")
                 .arg(socket),
             QStringLiteral("--load=module-null-sink sink_name=agent_test_sink")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Keeps runtime and state files in the temporary folder, apart from those of the user's
        // own server.
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime.path());
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), runtime.path());
        // Off the session bus: the test session's own server holds its name.
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        server.setProcessEnvironment(environment);
        server.start();
        ASSERT_TRUE(server.waitForStarted());
        // From here on, pactl and whatever the executor starts reach this server through its
        // socket. Held in an optional because it is set only after the server's own environment
        // has been copied.
        pulseServer.emplace("PULSE_SERVER", ("unix:" + socket).toUtf8());
        // A started process does not yet accept connections, so pactl info is repeated until it
        // succeeds.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
            return dantrel::test::runCommand(QStringLiteral("pactl"), {QStringLiteral("info")})
                       .exitCode == 0;
        }));
        // A known starting level, from which the steps of 10 below can be predicted.
        ASSERT_EQ(
            dantrel::test::runCommand(QStringLiteral("pactl"),
                                      {QStringLiteral("set-sink-volume"),
                                       QStringLiteral("@DEFAULT_SINK@"), QStringLiteral("50%")})
                .exitCode,
            0);
    }
    // Runs before the members are destroyed, so the server is asked to end and waited for while
    // its temporary folder still exists.
    void TearDown() override {
        server.terminate();
        server.waitForFinished();
    }

    // Takes the pactl query as its argument and returns the raw text, which also holds other
    // details; the callers look for one value in it.
    static QString read(const QString& what) {
        return dantrel::test::runCommand(QStringLiteral("pactl"),
                                         {what, QStringLiteral("@DEFAULT_SINK@")})
            .standardOutput;
    }

    const QTemporaryDir runtime;
    QProcess server;
    std::optional<dantrel::test::ScopedEnvironmentVariable> pulseServer;
};

TEST_F(AgentExecutorVolumeTests, TheVolumeScriptsChangeTheDefaultSink) {
    AgentExecutor executor = makeExecutor();
    // The scripts come from the real parser, so these checks break if the parser's script text and
    // what the executor recognises drift apart.
    const AgentCommandParser parser;
    const AgentAction up = parser.parse(QStringLiteral("volume up"));
    ASSERT_EQ(up.type, AgentActionType::runAppleScript);
    EXPECT_EQ(dantrel::test::runTask(executor.execute(up)),
              expected(true, QStringLiteral("Done"), up));
    // 50% plus one step of 10.
    EXPECT_TRUE(read(QStringLiteral("get-sink-volume")).contains(QStringLiteral("60%")));

    const AgentAction down = parser.parse(QStringLiteral("turn the volume down"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(down)),
              expected(true, QStringLiteral("Done"), down));
    // Back from 60% to the start, which shows that the step is taken from the current level.
    EXPECT_TRUE(read(QStringLiteral("get-sink-volume")).contains(QStringLiteral("50%")));

    const AgentAction mute = parser.parse(QStringLiteral("mute the volume"));
    EXPECT_EQ(dantrel::test::runTask(executor.execute(mute)),
              expected(true, QStringLiteral("Done"), mute));
    EXPECT_EQ(read(QStringLiteral("get-sink-mute")).trimmed(), QStringLiteral("Mute: yes"));
}

} // namespace
} // namespace velmora
