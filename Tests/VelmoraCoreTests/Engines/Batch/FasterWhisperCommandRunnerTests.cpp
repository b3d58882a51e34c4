/*
 * Runs real programs such as /bin/sh and /usr/bin/env through FasterWhisperCommandRunner::run and
 * checks what comes back: exit status, decoded output, environment, arguments, launch errors and
 * cancellation. Most tests pass a small script to runShell, which drives the returned task to its
 * end and hands over the result or lets its exception through. The last test awaits the task
 * itself, because it has to request the stop while the child is still running.
 */
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperCommandRunner.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <stop_token>

namespace velmora {
namespace {

using Environment = QMap<QString, QString>;

// The child sees only the variables passed to it, so scripts that call head, touch or sleep need
// this PATH to find them.
const Environment systemPath = {{QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}};

FasterWhisperCommandOutput runShell(const QString& script,
                                    const Environment& environment = systemPath,
                                    std::stop_token stopToken = {}) {
    return dantrel::test::runTask(FasterWhisperCommandRunner::run(
        "/bin/sh", {QStringLiteral("-c"), script}, environment, std::move(stopToken)));
}

// Signal 0 delivers nothing and only asks whether the process exists. ESRCH alone counts as gone;
// a killed process that has not been reaped still answers, hence the polling.
bool processIsGone(pid_t process) {
    return dantrel::test::runEventLoopUntil(
        [process] { return ::kill(process, 0) != 0 && errno == ESRCH; });
}

TEST(FasterWhisperCommandRunnerTests, ReturnsStatusAndBothStreamsWithoutThrowing) {
    EXPECT_EQ(runShell(QStringLiteral("true")), FasterWhisperCommandOutput{});
    // A nonzero exit is returned as data: status 3 arrives with both streams, each kept apart.
    EXPECT_EQ(runShell(QStringLiteral("printf 'bad input\\n' >&2; printf ok; exit 3")),
              (FasterWhisperCommandOutput{3, QStringLiteral("ok"), QStringLiteral("bad input\n")}));
}

TEST(FasterWhisperCommandRunnerTests, ASignalledChildReportsTheSignalNumber) {
    // $$ is the shell's own process ID, so it kills itself. The expected status is the bare signal
    // number, not the 128 + signal form shells report.
    EXPECT_EQ(runShell(QStringLiteral("kill -KILL $$")).terminationStatus, SIGKILL);
}

TEST(FasterWhisperCommandRunnerTests, MegabytesOnBothStreamsArriveWhole) {
    // Standard error follows three megabytes of standard output: a runner
    // that read standard output to its end first would never see it end.
    const FasterWhisperCommandOutput output = runShell(QStringLiteral(
        "head -c 3145728 /dev/zero | tr '\\0' o; head -c 3145728 /dev/zero | tr '\\0' e >&2"));
    // 3145728 bytes is 3 * 1024 * 1024, far more than a pipe normally buffers, so the child can
    // finish only while both pipes are being drained.
    EXPECT_EQ(output.terminationStatus, 0);
    EXPECT_EQ(output.standardOutput, QString(3145728, QLatin1Char('o')));
    EXPECT_EQ(output.standardError, QString(3145728, QLatin1Char('e')));
}

TEST(FasterWhisperCommandRunnerTests, InvalidUtf8BecomesReplacementCharacters) {
    const FasterWhisperCommandOutput output =
        runShell(QStringLiteral("printf 'a\\377b\\303\\251'; printf '\\300' >&2"));
    // Octal 377 (0xFF) can't occur in UTF-8 and becomes one U+FFFD, while 303 251 (0xC3 0xA9) is a
    // valid pair and stays U+00E9.
    EXPECT_EQ(output.standardOutput, QStringLiteral("a\uFFFDb\u00E9"));
    EXPECT_EQ(output.standardError, QStringLiteral("\uFFFD"));
}

TEST(FasterWhisperCommandRunnerTests, TheChildGetsExactlyTheGivenEnvironment) {
    // With HOME set here, an inherited environment would show up as an extra line in the output.
    ASSERT_TRUE(qEnvironmentVariableIsSet("HOME"));
    const Environment withoutPath = {{QStringLiteral("ONLY"), QStringLiteral("one value")}};
    EXPECT_EQ(
        dantrel::test::runTask(FasterWhisperCommandRunner::run("/usr/bin/env", {}, withoutPath, {}))
            .standardOutput,
        QStringLiteral("ONLY=one value\n"));
    // An empty map is an empty environment, not an inherited one.
    EXPECT_EQ(dantrel::test::runTask(FasterWhisperCommandRunner::run("/usr/bin/env", {}, {}, {})),
              FasterWhisperCommandOutput{});
}

TEST(FasterWhisperCommandRunnerTests, ArgumentsArriveOneByOneAndTheExecutableIsNotSearched) {
    const FasterWhisperCommandOutput output =
        dantrel::test::runTask(FasterWhisperCommandRunner::run(
            "/bin/sh",
            {QStringLiteral("-c"), QStringLiteral("printf '[%s]' \"$@\""), QStringLiteral("zero"),
             QStringLiteral("two words"), QString(), QStringLiteral("*")},
            systemPath, {}));
    // After -c and its script, "zero" becomes $0, so "$@" holds the other three. The empty
    // argument survives as [] and the asterisk is not expanded.
    EXPECT_EQ(output.standardOutput, QStringLiteral("[two words][][*]"));

    // A bare name is a path relative to the working folder, never a PATH
    // lookup (neither this program's nor the given one).
    EXPECT_THROW(dantrel::test::runTask(FasterWhisperCommandRunner::run("sh", {}, systemPath, {})),
                 PlatformError);
}

TEST(FasterWhisperCommandRunnerTests, AMissingExecutableThrowsTheLaunchError) {
    try {
        dantrel::test::runTask(
            FasterWhisperCommandRunner::run("/nonexistent/python3", {}, systemPath, {}));
        FAIL() << "no launch error";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("NSPOSIXErrorDomain"));
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(FasterWhisperCommandRunnerTests, CancellingBeforeTheCallStartsNothing) {
    QTemporaryDir folder;
    const QString marker = QDir(folder.path()).filePath(QStringLiteral("started"));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(runShell(QStringLiteral("touch '%1'").arg(marker), systemPath, stop.get_token()),
                 CancellationError);
    // The script's only effect is to create this file, so its absence shows that the script never
    // ran.
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(FasterWhisperCommandRunnerTests, CancellingWhileTheChildRunsEndsItsWholeGroup) {
    QTemporaryDir folder;
    const QString pids = QDir(folder.path()).filePath(QStringLiteral("pids"));
    std::stop_source stop;
    // The shell starts a grandchild, as uv and pip do, then waits for it.
    QCoro::Task<FasterWhisperCommandOutput> running = FasterWhisperCommandRunner::run(
        "/bin/sh",
        {QStringLiteral("-c"),
         QStringLiteral("sleep 60 & echo $$ $! > '%1.tmp'; mv '%1.tmp' '%1'; wait").arg(pids)},
        systemPath, stop.get_token());
    std::optional<FasterWhisperCommandOutput> output;
    std::exception_ptr failure;
    bool finished = false;
    // The captures live in this closure, not in the coroutine frame, so the lambda needs a name
    // that outlasts the coroutine. Storing the exception lets finished be set on either outcome.
    const auto await = [&]() -> QCoro::Task<> {
        try {
            output = co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    };
    const QCoro::Task<> awaiting = await();
    // The script writes to a .tmp name and renames it, so once this file exists it already holds
    // both IDs.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return QFile::exists(pids); }));
    QFile file(pids);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> identifiers = file.readAll().trimmed().split(' ');
    ASSERT_EQ(identifiers.size(), 2);

    // Both processes are known to have started by now, so the stop hits a running group.
    stop.request_stop();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return finished; }));
    EXPECT_FALSE(output);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    EXPECT_TRUE(processIsGone(identifiers[0].toInt()));
    // This is the sleep, which would outlive a kill aimed at the shell alone.
    EXPECT_TRUE(processIsGone(identifiers[1].toInt()));
}

} // namespace
} // namespace velmora
