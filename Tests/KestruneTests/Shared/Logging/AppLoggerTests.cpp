/*
 * Follows a log message along its two paths: to the shared `LogSink`, and, from warning level up,
 * to standard error as a formatted line. The tests swap in a recording or disabled sink and
 * capture the descriptors to watch each path separately. Sink, default subsystem, time zone and
 * descriptors belong to the whole process, so every test that changes one has to put it back. The
 * remaining tests cover the level numbers and the system log's level filter.
 */
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LogSink.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Logging/SyslogLogSink.h"
#include "Support/FileDescriptorCapture.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScopedEnvironmentVariable.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace kestrune {
namespace {

using dantrel::test::FileDescriptorCapture;
using dantrel::test::ScopedEnvironmentVariable;
using test::RecordedLogEntry;
using test::RecordingLogSink;
using testing::ElementsAre;
using testing::MatchesRegex;

// Runs with the local time zone set to a POSIX TZ value, then puts the
// process's zone back.
class ScopedTimeZone {
public:
    // `tzset()` makes the C library read `TZ` again; without it, local time conversion could keep
    // using the zone set before.
    explicit ScopedTimeZone(const QByteArray& zone) : variable_(std::in_place, "TZ", zone) {
        tzset();
    }
    // The variable has to be restored before `tzset()`, or the old zone would be read once more.
    // That is why it sits in an optional: as a plain member it would be destroyed only after this
    // body had run.
    ~ScopedTimeZone() {
        variable_.reset();
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedEnvironmentVariable> variable_;
};

// The date is fixed because the console line shows only the time of day; the result is in UTC, and
// the active `TZ` decides what is printed.
std::chrono::system_clock::time_point utcTime(int hours, int minutes, int seconds,
                                              int milliseconds) {
    using namespace std::chrono;
    return sys_days{year{2026} / 3 / 14} + std::chrono::hours(hours) +
           std::chrono::minutes(minutes) + std::chrono::seconds(seconds) +
           std::chrono::milliseconds(milliseconds);
}

// What one message written through `log` put on standard error.
template <typename Log>
std::string standardErrorOf(Log log) {
    // The capture starts before `log` runs and is read right after, so only this call's output is
    // returned.
    FileDescriptorCapture capture(STDERR_FILENO);
    log();
    return capture.takeText();
}

TEST(AppLoggerTests, ConsoleLineShowsLocalTimeLevelAndPackageTag) {
    const ScopedTimeZone utc("UTC");
    EXPECT_EQ(AppLogger::consoleLine(LogLevel::warning, "DownloadUtils", "Retrying",
                                     utcTime(14, 3, 7, 250)),
              "[14:03:07.250] [WARN] [Kestrune.DownloadUtils] Retrying\n");
    // POSIX offsets are counted westwards, so `XYZ-2` lies two hours east of UTC: 23:59:59.999
    // becomes 01:59:59.999 on the next day. The inner zone is destroyed first, which brings back
    // UTC and then the process's own zone.
    const ScopedTimeZone twoHoursEast("XYZ-2");
    EXPECT_EQ(AppLogger::consoleLine(LogLevel::fault, "ASR", "x", utcTime(23, 59, 59, 999)),
              "[01:59:59.999] [FAULT] [Kestrune.ASR] x\n");
}

TEST(AppLoggerTests, WarningsAndWorseWriteOneLineToStandardError) {
    const auto recording = RecordingLogSink::install();
    const AppLogger logger("DownloadUtils");
    // The time is the moment of the call, so only its shape can be checked. The line feed is added
    // as an ordinary literal, since `\n` inside a raw string would be a backslash and a letter.
    const std::string linePattern = R"(\[[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}\] )";

    EXPECT_THAT(standardErrorOf([&] { logger.warning("Slow response"); }),
                MatchesRegex(linePattern + R"(\[WARN\] \[Kestrune\.DownloadUtils\] Slow response)"
                                           "\n"));
    EXPECT_THAT(standardErrorOf([&] { logger.error("Failed"); }),
                MatchesRegex(linePattern + R"(\[ERROR\] \[Kestrune\.DownloadUtils\] Failed)"
                                           "\n"));
    EXPECT_THAT(standardErrorOf([&] { logger.fault("Broken"); }),
                MatchesRegex(linePattern + R"(\[FAULT\] \[Kestrune\.DownloadUtils\] Broken)"
                                           "\n"));
    // Levels below warning leave standard error empty; they go to the sink alone.
    EXPECT_EQ(standardErrorOf([&] {
                  logger.debug("d");
                  logger.info("i");
                  logger.notice("n");
              }),
              "");
}

TEST(AppLoggerTests, TagNamesThePackageAndCategoryWhateverTheSubsystem) {
    const auto recording = RecordingLogSink::install();
    const AppLogger tts(std::string(LoggerCategories::ttsSubsystem), "PocketTtsModelStore");
    EXPECT_THAT(standardErrorOf([&] { tts.warning("w"); }),
                MatchesRegex(R"(.* \[WARN\] \[Kestrune\.PocketTtsModelStore\] w)"
                             "\n"));

    // An empty category keeps the dot after the package name, so the tag still has its usual
    // shape.
    const AppLogger empty("");
    EXPECT_THAT(standardErrorOf([&] { empty.warning("w"); }),
                MatchesRegex(R"(.* \[WARN\] \[Kestrune\.\] w)"
                             "\n"));
}

TEST(AppLoggerTests, MessageWithLineBreaksIsWrittenUnchangedWithOneLineFeed) {
    const auto recording = RecordingLogSink::install();
    const AppLogger logger("ASR");
    const std::string text = standardErrorOf([&] { logger.error("first\nsecond\n"); });
    // The message's own final line feed is kept and the logger adds one more, hence two at the
    // end.
    EXPECT_TRUE(text.ends_with("] [ERROR] [Kestrune.ASR] first\nsecond\n\n")) << text;
}

TEST(AppLoggerTests, FailedWriteToStandardErrorIsReportedOnStandardOutput) {
    const auto recording = RecordingLogSink::install();
    const AppLogger logger("ASR");
    const int savedError = dup(STDERR_FILENO);
    // Writing to a descriptor opened for reading only fails with `EBADF`, which gives the "Bad
    // file descriptor" text expected below.
    const int readOnly = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(dup2(readOnly, STDERR_FILENO), 0);
    FileDescriptorCapture output(STDOUT_FILENO);
    logger.warning("lost");
    const std::string printed = output.takeText();
    // Standard error is put back from the saved duplicate before any expectation runs, so later
    // output has its normal target again.
    dup2(savedError, STDERR_FILENO);
    close(savedError);
    close(readOnly);

    EXPECT_EQ(printed, "Failed to write to stderr: Bad file descriptor\n");
    // The failed console write does not cost the sink its copy of the message.
    EXPECT_THAT(recording.sink().messages("ASR"), ElementsAre("lost"));
}

TEST(AppLoggerTests, EveryRecordReachesTheSinkWithSubsystemCategoryAndLevel) {
    const auto recording = RecordingLogSink::install();
    const AppLogger logger("com.example.test", "Registry");
    // Keeps the warning, error and fault lines off the test's own console output; the captured
    // text is dropped because only the sink's entries matter here.
    FileDescriptorCapture quiet(STDERR_FILENO);
    logger.debug("d");
    logger.info("i");
    logger.notice("n");
    logger.warning("w");
    logger.error("e");
    logger.fault("f");
    quiet.takeText();

    const auto entry = [](LogLevel level, const char* message) {
        return RecordedLogEntry{"com.example.test", "Registry", level, message};
    };
    EXPECT_THAT(recording.sink().entries(),
                ElementsAre(entry(LogLevel::debug, "d"), entry(LogLevel::info, "i"),
                            entry(LogLevel::notice, "n"), entry(LogLevel::warning, "w"),
                            entry(LogLevel::error, "e"), entry(LogLevel::fault, "f")));
}

// Accepts nothing, as a platform log with every type switched off would.
class DisabledSink final : public LogSink {
public:
    // Refusing here should keep `write` from being called at all; the counter below proves it.
    bool isEnabled(std::string_view, std::string_view, LogLevel) const override { return false; }
    void write(std::string_view, std::string_view, LogLevel, std::string_view) override {
        ++writes;
    }
    int writes = 0;
};

TEST(AppLoggerTests, DisabledSinkGetsNothingButWarningsStillReachStandardError) {
    const auto sink = std::make_shared<DisabledSink>();
    const std::shared_ptr<LogSink> previous = LogSink::replaceShared(sink);
    const AppLogger logger("ASR");
    const std::string text = standardErrorOf([&] {
        logger.info("i");
        logger.warning("w");
    });
    // The earlier sink goes back before the expectations, so later tests do not log into this one.
    LogSink::replaceShared(previous);

    EXPECT_EQ(sink->writes, 0);
    EXPECT_TRUE(text.ends_with("[WARN] [Kestrune.ASR] w\n")) << text;
}

TEST(AppLoggerTests, LevelsHaveRawValuesZeroToFiveAndNothingElse) {
    for (int raw = 0; raw <= 5; ++raw) {
        const std::optional<LogLevel> level = logLevelFromRawValue(raw);
        // Stops the test on an empty result, because the next line dereferences the optional.
        ASSERT_TRUE(level) << raw;
        EXPECT_EQ(toRawValue(*level), raw);
    }
    EXPECT_FALSE(logLevelFromRawValue(6));
    EXPECT_FALSE(logLevelFromRawValue(-1));
    EXPECT_EQ(consoleName(LogLevel::notice), "NOTICE");
    EXPECT_EQ(consoleName(LogLevel::warning), "WARN");
}

TEST(AppLoggerTests, DefaultSubsystemIsReadWhenALoggerIsMade) {
    const std::string original = AppLogger::defaultSubsystem();
    EXPECT_EQ(original, "com.brevanta");
    // `before` takes its subsystem when it is constructed, so changing the default afterwards
    // affects `after` but not this logger.
    const AppLogger before("ASR");
    AppLogger::setDefaultSubsystem("com.dantrel.kestrune");
    const AppLogger after("ASR");
    // The default is shared by the whole process, so it is restored before the checks.
    AppLogger::setDefaultSubsystem(original);

    EXPECT_EQ(before.subsystem(), "com.brevanta");
    EXPECT_EQ(after.subsystem(), "com.dantrel.kestrune");
    EXPECT_EQ(after.category(), "ASR");
}

TEST(AppLoggerTests, SystemLogTakesEverythingButDebug) {
    const SyslogLogSink sink;
    EXPECT_FALSE(sink.isEnabled("s", "c", LogLevel::debug));
    // Only the filter is asked; nothing is written to the machine's log.
    for (const LogLevel level :
         {LogLevel::info, LogLevel::notice, LogLevel::warning, LogLevel::error, LogLevel::fault}) {
        EXPECT_TRUE(sink.isEnabled("s", "c", level)) << toRawValue(level);
    }
}

} // namespace
} // namespace kestrune
