/*
 * Checks how a file transcription run ends when it is destroyed, or replaced by a newer session,
 * while the engine is still working. The fixture tests start a job as a coroutine that suspends on
 * a manual clock, interrupt it, move the clock on and let the event loop finish it. Scripted ports
 * and listener callbacks write into one list of strings, so comparing that list shows the order of
 * the steps and that none followed the interruption. The expected ending is a CancellationError,
 * even if the engine itself failed in the meantime.
 */
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionRun.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Time/ClockSleep.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace velmora {
namespace {

using FileRun = FileTranscriptionRun;
using namespace std::chrono_literals;

Q_LOGGING_CATEGORY(testLog, "test.FileTranscriptionRun")

// Scripted ports and reports that record every call in order.
class FileTranscriptionRunTest : public testing::Test {
protected:
    // Ports and listener share this list, so the order between the two is visible as well. Queries
    // such as the session check leave no entry, and the expected lists therefore do not depend on
    // how often they are asked.
    std::vector<QString> calls;
    TranslationStrategy plan = TranslationStrategy::none();
    bool failTranslation = false;
    // Number of the newest session. The first job gets 1 from beginSession; when a test then
    // raises the counter to 2, isCurrentSession(1) turns false and the job is stale.
    quint64 generation = 0;
    // Time moves only through advance, so a waiting job stays suspended for as long as a test
    // needs to interrupt it.
    dantrel::test::ManualClock clock;
    // When set, the transcription waits this long on the clock.
    std::optional<ContinuousClock::Duration> transcriptionTime;
    // The transcription then fails with the engine's error.
    bool failTranscription = false;

    // Takes its settings as parameters because a coroutine copies those into its own frame. A
    // coroutine lambda would read its captures through the closure, which could go away together
    // with the run during the wait. The clock is still a reference and must outlive the task.
    static QCoro::Task<AudioFileTranscriptionOutput>
    heard(ContinuousClock& clock, std::optional<ContinuousClock::Duration> time, bool fails) {
        if (time) {
            co_await sleepFor(clock, *time);
        }
        // Thrown after the wait, so that a test can interrupt the job first and let the engine
        // fail afterwards.
        if (fails) {
            throw TranscriptionError::transcriptionFailed(QStringLiteral("engine down"));
        }
        AudioFileTranscriptionOutput output;
        output.text = QStringLiteral("heard text");
        output.language = QStringLiteral("de");
        co_return output;
    }

    // Fills in ports and listener before building the run, since the constructor throws when given
    // empty ones. The lambdas capture the fixture by pointer: they read its settings when called,
    // and the fixture must outlive the run.
    FileRun make() {
        FileRun::Ports ports;
        ports.resolveEngine = [this] {
            calls.push_back(QStringLiteral("resolve"));
        };
        ports.activity = [] {
            return FileRun::Activity::idle;
        };
        // Only the input is set. The language keeps its default, which the expected lists show as
        // "transcribe:auto".
        ports.request = [](const std::filesystem::path& file) {
            return FileTranscriptionWorkflowCoordinator::Request{.inputURL = file};
        };
        ports.beginSession = [this] {
            return ++generation;
        };
        ports.isCurrentSession = [this](quint64 session) {
            return session == generation;
        };
        // Records the call at once and returns the task of heard. The stop token is ignored, so
        // this engine waits for the clock whatever happens, and the run must notice the
        // interruption itself once the engine is done.
        ports.transcribe = [this](AudioFileTranscriptionCoordinator::Request request,
                                  std::stop_token) {
            calls.push_back(QStringLiteral("transcribe:") +
                            request.language.value_or(QStringLiteral("auto")));
            return heard(clock, transcriptionTime, failTranscription);
        };
        ports.enhance = [this](QString text, TranscriptionMode, quint64) -> QCoro::Task<QString> {
            calls.push_back(QStringLiteral("enhance"));
            co_return text + QStringLiteral(" rewritten");
        };
        ports.enhancementSucceeded = [] {
            return true;
        };
        ports.planTranslation = [this](std::optional<QString> detected, const TranscriptionMode&) {
            calls.push_back(QStringLiteral("plan:") + detected.value_or(QString()));
            return plan;
        };
        ports.applyTranslation = [this](QString text, TranslationStrategy) -> QCoro::Task<QString> {
            calls.push_back(QStringLiteral("translate"));
            if (failTranslation) {
                throw std::runtime_error("provider down");
            }
            co_return text;
        };
        ports.applyOutputFormat = [this](const QString& text, const QString& format) {
            calls.push_back(QStringLiteral("format:") + format);
            return text + QStringLiteral(" formatted");
        };
        ports.addToLibrary = [this](const FileRun::LibraryEntry& entry) {
            calls.push_back(QStringLiteral("library:") + entry.text);
        };
        ports.keepForRetry = [this](const std::filesystem::path&, std::exception_ptr,
                                    const std::optional<QString>&) {
            calls.push_back(QStringLiteral("retry"));
        };
        ports.notifyCompleted = [this](const QString&) {
            calls.push_back(QStringLiteral("notice"));
        };
        ports.notifyError = [this](const QString&) {
            calls.push_back(QStringLiteral("error notice"));
        };
        ports.recordDiagnostics = [](DiagnosticsEvent) {
        };
        ports.playSound = [](SoundEffect) {
        };
        // The same clock that heard sleeps on, so one advance moves time for the run and the
        // engine together.
        ports.clock = &clock;
        ports.log = testLog;

        FileRun::Listener listener;
        listener.started = [this](const FileRun::Started& started) {
            calls.push_back(QStringLiteral("started:") + started.fileName);
        };
        listener.stageChanged = [this](std::optional<QString> stage) {
            calls.push_back(QStringLiteral("stage:") + stage.value_or(QStringLiteral("none")));
        };
        listener.rawTranscription = [this](const QString& text) {
            calls.push_back(QStringLiteral("raw:") + text);
        };
        listener.enhancing = [this](bool enhancing) {
            calls.push_back(enhancing ? QStringLiteral("enhancing") : QStringLiteral("enhanced"));
        };
        listener.transcribed = [this](const QString& text, FileTranscriptionSource) {
            calls.push_back(QStringLiteral("published:") + text);
        };
        listener.importCompleted = [this](QString, QString title,
                                          std::stop_token) -> QCoro::Task<> {
            calls.push_back(QStringLiteral("completed:") + title);
            // Makes the lambda a coroutine that finishes without suspending.
            co_return;
        };
        listener.returnedToIdle = [this] {
            calls.push_back(QStringLiteral("idle"));
        };
        listener.cancelled = [this](FileTranscriptionSource) {
            calls.push_back(QStringLiteral("cancelled"));
        };
        listener.failureMessage = [](std::exception_ptr) {
            return QStringLiteral("failed");
        };
        listener.importFailed = [this](std::exception_ptr, std::stop_token) -> QCoro::Task<> {
            calls.push_back(QStringLiteral("failure shown"));
            co_return;
        };
        return FileRun(std::move(ports), std::move(listener));
    }
};

TEST(FileTranscriptionRun, RefusesMissingPorts) {
    EXPECT_THROW(FileTranscriptionRun({}, {}), std::invalid_argument);
}

// The run is destroyed while its own job is suspended, so the resumed job has to detect that
// before it uses the run or its listener again.
TEST_F(FileTranscriptionRunTest, AJobWhoseRunIsGoneEndsCancelledAndReportsNothingMore) {
    transcriptionTime = 1s;
    auto run = std::make_unique<FileRun>(make());
    std::exception_ptr failure;
    bool finished = false;
    // Kept as a named local because the coroutine reaches its reference captures through this
    // closure after every suspension; calling a temporary lambda would leave them dangling.
    const auto job = [&]() -> QCoro::Task<> {
        try {
            co_await run->transcribe("/tmp/in.m4a", FileTranscriptionSource::manualImport);
        } catch (...) {
            failure = std::current_exception();
        }
        // Reached on success and on failure alike, so the event loop wait below ends either way.
        finished = true;
    };
    // QCoro tasks start eagerly: when this call returns, the job has already run up to the clock
    // wait, and the list can be checked without turning the event loop.
    const QCoro::Task<> running = job();
    ASSERT_EQ(calls, (std::vector<QString>{"resolve", "started:in.m4a", "stage:Transcribing file…",
                                           "transcribe:auto"}));
    // Must come before the clock moves, otherwise the job could complete normally instead of being
    // interrupted.
    run.reset();
    clock.advance(1s);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return finished; }));
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    // The four entries were compared above, so an unchanged count proves that no text, library
    // entry or cancellation notice was added.
    EXPECT_EQ(calls.size(), 4U);
}

TEST_F(FileTranscriptionRunTest, AJobMadeStaleWhileTranscribingSavesAndShowsNothing) {
    transcriptionTime = 1s;
    FileRun run = make();
    std::exception_ptr failure;
    bool finished = false;
    const auto job = [&]() -> QCoro::Task<> {
        try {
            co_await run.transcribe("/tmp/in.m4a", FileTranscriptionSource::watchFolder);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    };
    const QCoro::Task<> running = job();
    // Stands in for a newer job taking over. The run still exists here, and only its session
    // number is out of date.
    ++generation;
    clock.advance(1s);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return finished; }));
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    EXPECT_EQ(calls, (std::vector<QString>{"resolve", "started:in.m4a", "stage:Transcribing file…",
                                           "transcribe:auto"}));
}

// The engine's error arrives after the interruption and must come out as a CancellationError, with
// no retry entry and no error notice. Both endings are tried with both sources, which makes four
// rounds.
TEST_F(FileTranscriptionRunTest, AFailureOfAJobMadeStaleOrWhoseRunIsGoneEndsCancelled) {
    enum class Ending { superseded, runGone };
    for (const Ending ending : {Ending::superseded, Ending::runGone}) {
        for (const FileTranscriptionSource source :
             {FileTranscriptionSource::manualImport, FileTranscriptionSource::watchFolder}) {
            SCOPED_TRACE(testing::Message()
                         << static_cast<int>(ending) << "/" << static_cast<int>(source));
            // The rounds share one fixture, so the list is emptied. The session counter can run
            // on, as beginSession hands out a fresh number anyway.
            calls.clear();
            transcriptionTime = 1s;
            failTranscription = true;
            auto run = std::make_unique<FileRun>(make());
            std::exception_ptr failure;
            bool finished = false;
            const auto job = [&]() -> QCoro::Task<> {
                try {
                    co_await run->transcribe("/tmp/in.m4a", source);
                } catch (...) {
                    failure = std::current_exception();
                }
                finished = true;
            };
            const QCoro::Task<> running = job();
            const std::vector<QString> before = calls;
            if (ending == Ending::superseded) {
                ++generation;
            } else {
                run.reset();
            }
            clock.advance(1s);
            ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return finished; }));
            EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
            EXPECT_EQ(calls, before);
        }
    }
}

} // namespace
} // namespace velmora
