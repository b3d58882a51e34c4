#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/AgentProcessControl.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// One child run on a manual clock, started at once and awaited on demand.
class RunningChild {
public:
    RunningChild(dantrel::test::ManualClock& clock, QString script,
                 std::optional<ContinuousClock::Duration> timeLimit = std::nullopt)
        : control_(std::make_shared<AgentProcessControl>(
              request(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), std::move(script)},
                      timeLimit),
              clock)) {}

    static AgentProcessRequest request(QString executable, QStringList arguments,
                                       std::optional<ContinuousClock::Duration> timeLimit) {
        AgentProcessRequest request;
        request.executable = std::move(executable);
        request.arguments = std::move(arguments);
        request.timeLimit = timeLimit;
        return request;
    }

    void start() { task_.emplace(record(control_, output_, failure_, finished_)); }
    bool isFinished() const { return finished_; }
    bool waitUntilFinished() {
        return dantrel::test::runEventLoopUntil([this] { return finished_; });
    }
    const std::optional<AgentProcessOutput>& output() const { return output_; }
    std::exception_ptr failure() const { return failure_; }
    AgentProcessControl& control() { return *control_; }

    // Whether anything is left in the child's process group (zombies that
    // init has not collected yet count for a moment).
    bool groupIsGone() const {
        const std::optional<pid_t> group = control_->processGroupIdentifier();
        return !group || dantrel::test::runEventLoopUntil(
                             [&] { return ::kill(-*group, 0) != 0 && errno == ESRCH; });
    }

private:
    static QCoro::Task<> record(std::shared_ptr<AgentProcessControl> control,
                                std::optional<AgentProcessOutput>& output,
                                std::exception_ptr& failure, bool& finished) {
        try {
            output = co_await AgentProcessControl::run(control);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    }

    std::shared_ptr<AgentProcessControl> control_;
    std::optional<AgentProcessOutput> output_;
    std::exception_ptr failure_;
    bool finished_ = false;
    std::optional<QCoro::Task<>> task_;
};

class AgentProcessControlTests : public ::testing::Test {
protected:
    dantrel::test::ManualClock clock;
};

TEST_F(AgentProcessControlTests, CollectsStatusAndBothStreams) {
    struct Case {
        const char* script;
        int status;
        QString standardOutput;
        QString standardError;
    };
    const Case cases[] = {
        // Standard output is trimmed, standard error is not.
        {"printf '  hello\\n\\n'; printf '\\n' >&2", 0, QStringLiteral("hello"),
         QStringLiteral("\n")},
        {"printf ' \\t\\n'", 0, QString(), QString()},
        {"echo oops >&2; exit 3", 3, QString(), QStringLiteral("oops\n")},
        // Not UTF-8: empty, no failure.
        {"printf 'a\\377'; printf '\\376' >&2; exit 1", 1, QString(), QString()},
        // Standard input is /dev/null, so reading it ends at once.
        {"cat; echo read", 0, QStringLiteral("read"), QString()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.script);
        RunningChild child(clock, QString::fromUtf8(testCase.script));
        child.start();
        ASSERT_TRUE(child.waitUntilFinished());
        ASSERT_FALSE(child.failure());
        EXPECT_EQ(*child.output(), (AgentProcessOutput{testCase.status, testCase.standardOutput,
                                                       testCase.standardError}));
    }
}

TEST_F(AgentProcessControlTests, KeepsTheFirstMebibyteOfEachStreamWhileDrainingBoth) {
    RunningChild child(clock, QStringLiteral("head -c 2097152 /dev/zero | tr '\\0' a & "
                                             "head -c 2097152 /dev/zero | tr '\\0' b >&2; wait"));
    child.start();
    ASSERT_TRUE(child.waitUntilFinished());
    ASSERT_TRUE(child.output());
    EXPECT_EQ(child.output()->terminationStatus, 0);
    EXPECT_EQ(child.output()->standardOutput, QString(AgentProcessControl::maximumKeptBytes, u'a'));
    EXPECT_EQ(child.output()->standardError, QString(AgentProcessControl::maximumKeptBytes, u'b'));
}

TEST_F(AgentProcessControlTests, AStreamCutInsideACharacterStillDecodes) {
    // Seven bytes a line: the limit falls inside a three-byte character.
    RunningChild child(
        clock,
        QStringLiteral("yes \"$(printf '\\342\\202\\254\\342\\202\\254')\" | head -c 3000000"));
    child.start();
    ASSERT_TRUE(child.waitUntilFinished());
    ASSERT_TRUE(child.output());
    const QString& output = child.output()->standardOutput;
    EXPECT_TRUE(output.startsWith(QStringLiteral("\u20AC\u20AC\n\u20AC\u20AC")));
    EXPECT_TRUE(output.endsWith(QStringLiteral("\u20AC\u20AC\n\u20AC")));
    EXPECT_EQ(output.toUtf8().size(), AgentProcessControl::maximumKeptBytes - 1);
}

TEST_F(AgentProcessControlTests, AMissingProgramFailsTheRun) {
    const auto control = std::make_shared<AgentProcessControl>(
        RunningChild::request(QStringLiteral("/nonexistent/program"), {}, std::nullopt), clock);
    EXPECT_THROW(dantrel::test::runTask(AgentProcessControl::run(control)), PlatformError);
}

TEST_F(AgentProcessControlTests, ATerminationBeforeTheLaunchPreventsIt) {
    const QTemporaryDir folder;
    const QString marker = folder.filePath(QStringLiteral("started"));
    RunningChild child(clock, QStringLiteral("touch '%1'").arg(marker));
    child.control().terminate();
    child.control().terminate();
    child.start();
    ASSERT_TRUE(child.waitUntilFinished());
    EXPECT_THROW(std::rethrow_exception(child.failure()), CancellationError);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(child.control().processGroupIdentifier(), std::nullopt);
}

TEST_F(AgentProcessControlTests, TheTimeLimitStopsTheWholeGroup) {
    // The background sleep keeps the output open: only the group signal
    // ends the run.
    const QTemporaryDir folder;
    const QString ready = folder.filePath(QStringLiteral("ready"));
    RunningChild child(
        clock, QStringLiteral("sleep 30 & echo started; touch %1; sleep 30").arg(ready), 10s);
    child.start();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return QFile::exists(ready); }));
    clock.advance(9s);
    EXPECT_FALSE(child.isFinished());
    clock.advance(1s);
    ASSERT_TRUE(child.waitUntilFinished());
    EXPECT_EQ(child.output()->terminationStatus, 128 + SIGTERM);
    EXPECT_EQ(child.output()->standardOutput, QStringLiteral("started"));
    clock.advance(AgentProcessControl::gracePeriod);
    EXPECT_TRUE(child.groupIsGone());
}

TEST_F(AgentProcessControlTests, AChildThatIgnoresTheRequestIsKilledAfterTheGracePeriod) {
    const QTemporaryDir folder;
    const QString ready = folder.filePath(QStringLiteral("ready"));
    RunningChild child(clock, QStringLiteral("trap '' TERM; touch %1; sleep 30").arg(ready));
    child.start();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return QFile::exists(ready); }));
    child.control().terminate();
    child.control().terminate();
    clock.advance(AgentProcessControl::gracePeriod);
    ASSERT_TRUE(child.waitUntilFinished());
    EXPECT_EQ(child.output()->terminationStatus, 128 + SIGKILL);
    EXPECT_TRUE(child.groupIsGone());
}

TEST_F(AgentProcessControlTests, AGrandchildThatLeftTheGroupHoldsTheRunOnlyOneSecond) {
    const QTemporaryDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("grandchild"));
    RunningChild child(
        clock,
        QStringLiteral("setsid sh -c 'echo $$ > %1; exec sleep 1000' & sleep 30").arg(pidFile),
        10s);
    child.start();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return QFile(pidFile).size() > 0; }));
    clock.advance(10s);
    // The group dies of the SIGTERM in real time; only then may the manual
    // clock pass the grace period, or a loaded machine sees the SIGKILL.
    EXPECT_TRUE(child.groupIsGone());
    clock.advance(AgentProcessControl::gracePeriod);
    EXPECT_TRUE(child.groupIsGone());
    EXPECT_FALSE(child.isFinished());
    clock.advance(AgentProcessControl::endOfFileWait);
    ASSERT_TRUE(child.waitUntilFinished());
    EXPECT_EQ(child.output()->terminationStatus, 128 + SIGTERM);

    QFile grandchild(pidFile);
    ASSERT_TRUE(grandchild.open(QIODevice::ReadOnly));
    const pid_t leftover = grandchild.readAll().trimmed().toInt();
    ASSERT_GT(leftover, 0);
    ::kill(leftover, SIGKILL);
}

} // namespace
} // namespace velmora
