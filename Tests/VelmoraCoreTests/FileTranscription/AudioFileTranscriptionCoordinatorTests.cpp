/*
 * Drives the coordinator with scripted operations and checks what it did and returned.
 * RecordingOperations holds the shared state: its lambdas append one text line per call to a step
 * list and answer from its fields, so a test sets the fields, calls run(), then compares the
 * steps, the output, the log or the thrown error. The order of calls, the choice between the batch
 * and the profiled engine, and the cleanup of the prepared file are read from that step list. The
 * fields must be set before run(), and the fake must outlive it because the lambdas capture its
 * address.
 */
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessPlanner.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::LogCapture;
using dantrel::test::runTask;
using Coordinator = AudioFileTranscriptionCoordinator;

// The fakes use just the file name of a path, so steps show "Interview.m4a" before preparation and
// "velmora_import_1_prepared.wav" after it. That makes it visible which file a step was given.
const fs::path inputFile = "/media/input/Interview.m4a";
const fs::path preparedFile = "/tmp/velmora_import_1_prepared.wav";
// Handed to LogCapture. It has to match the category the coordinator logs under, or the tests that
// expect a message find none.
const QString logCategory = QStringLiteral("com.dantrel.AudioFileTranscription");

// Turns an absent language into the word "none", so that it shows up in a step and can be filtered
// for as "language=none".
QString languageText(const std::optional<QString>& language) {
    return language.value_or(QStringLiteral("none"));
}

// Writes a workload as kind number and minutes: meetingImport(90) gives "1/90", fileImport without
// a duration gives "0/none". The kind is the enumerator's numeric value, so reordering that enum
// changes the expected step strings.
QString workloadText(const BatchTranscriptionWorkload& workload) {
    const QString minutes = workload.durationMinutes ? QString::number(*workload.durationMinutes)
                                                     : QStringLiteral("none");
    return QStringLiteral("%1/%2").arg(int(workload.kind)).arg(minutes);
}

// Builds a profile in which just the given traits differ from the defaults. Without further
// arguments it carries no language override and keeps the current segmentation.
TranscriptionReprocessProfile
profile(QString id, std::optional<QString> language = std::nullopt,
        TranscriptionSegmentationPolicy segmentation = TranscriptionSegmentationPolicy::current) {
    TranscriptionReprocessProfile result;
    result.id = std::move(id);
    // Reads the id back from the result because the parameter has already been moved from.
    result.displayName = result.id;
    result.languageOverride = std::move(language);
    result.segmentationPolicy = segmentation;
    return result;
}

// What each high-throughput call does.
enum class HighThroughput { absent, result, nothing, error, cancellation };

// Operations that write down each call (with the values that matter) and
// answer as scripted; a step named in failAt throws.
class RecordingOperations {
public:
    // Calls in the order they happened, including the report callback, retention and cleanup.
    QStringList steps;
    // Prefix of the step that should throw; empty means none does. It affects the operations that
    // go through record(), not retention, cleanup or the default callback.
    QString failAt;
    // The inspected, validated and engine durations (42, 40, and 39 or 41) all differ on purpose,
    // so a duration in the output reveals its source.
    TranscriptionImportAudioDiagnostics inspected{.durationSeconds = 42.0, .channelCount = 2};
    TranscriptionAudioMetadata validated{
        .frameCount = 16'000 * 40, .sampleRate = 16'000, .durationSeconds = 40.0};
    // Sets a warning that the inspected diagnostics do not set, which lets a test tell whether the
    // output took its diagnostics from the report or from the inspection.
    TranscriptionImportAudioDiagnostics reportedAudio{
        .durationSeconds = 42.0,
        .channelCount = 2,
        .warnings = {TranscriptionImportAudioWarning::lowSpeechCoverageDetected}};
    // Reports as the build operation made them; the list below holds what reached the callback, so
    // the two can be compared.
    QList<TranscriptionImportDiagnosticsReport> reports;
    QList<TranscriptionImportDiagnosticsReport> callbackReports;
    HighThroughput highThroughput = HighThroughput::absent;
    // Not owned. When set, the batch call requests a stop on it before giving its scripted answer,
    // which puts the cancellation in the middle of the run.
    std::stop_source* stopDuringHighThroughput = nullptr;
    TranscriptionResult highThroughputResult{"batch text", "en", 41.0};
    TranscriptionResult profiledResult{"profiled text", "en", 39.0};
    // Set to nullopt to script a retention that yields no identifier.
    std::optional<QString> retainedIdentifier = QStringLiteral("RETAINED.wav");

    // Builds the operations around this object, so it must stay alive and in place while a
    // coordinator uses them. Whether a batch operation exists is settled here, from
    // highThroughput; the scripted values are read later, at each call.
    Coordinator::Operations operations() {
        Coordinator::Operations result{
            .inspectImportAudio = [this](fs::path url, std::stop_token)
                -> QCoro::Task<TranscriptionImportAudioDiagnostics> {
                record("inspect " + name(url));
                co_return TranscriptionImportAudioDiagnostics(inspected);
            },
            .buildImportDiagnosticsReport = [this](QString source, fs::path url,
                                                   TranscriptionImportAudioDiagnostics diagnostics,
                                                   std::optional<QString> language,
                                                   TranscriptionQualityReport quality)
                -> QCoro::Task<TranscriptionImportDiagnosticsReport> {
                // The quality is logged as state and number of issues, such as "quality=good/0".
                record(
                    QStringLiteral("report %1 %2 language=%3 quality=%4/%5")
                        .arg(source, name(url), languageText(language), toRawValue(quality.state))
                        .arg(quality.issues.size()));
                // The report must be built from the diagnostics the inspection returned. A
                // mismatch marks the test as failed but lets the run go on.
                EXPECT_EQ(diagnostics, inspected);
                TranscriptionImportDiagnosticsReport report{.sourceFileName = source,
                                                            .audio = reportedAudio,
                                                            .qualityState = quality.state,
                                                            .qualityIssues = quality.issues};
                // Comes after record(), so a report scripted to fail leaves this list empty.
                reports.append(report);
                co_return report;
            },
            .prepareAudio = [this](fs::path url, std::optional<TranscriptionReprocessProfile> given,
                                   std::stop_token) -> QCoro::Task<fs::path> {
                // When this step is scripted to fail, it throws before a prepared path is handed
                // out, so the coordinator has no file to clean up.
                record(QStringLiteral("prepare %1 profile=%2")
                           .arg(name(url), given ? given->id : QStringLiteral("none")));
                co_return preparedFile;
            },
            .validateAudio =
                [this](const fs::path& url) {
                    record("validate " + name(url));
                    return validated;
                },
            .transcribeAudio = {},
            .profiledTranscribeAudio = [this](fs::path url, std::optional<QString> language,
                                              std::optional<TranscriptionReprocessProfile> given,
                                              std::stop_token) -> QCoro::Task<TranscriptionResult> {
                record(QStringLiteral("profiled %1 language=%2 profile=%3")
                           .arg(name(url), languageText(language),
                                given ? given->id : QStringLiteral("none")));
                co_return TranscriptionResult(profiledResult);
            },
            .retainAudio =
                [this](const fs::path& url) {
                    // Appends directly instead of calling record(), so failAt cannot make
                    // retention throw; cleanup below does the same.
                    steps.append("retain " + name(url));
                    return retainedIdentifier;
                },
            .cleanupAudio = [this](const fs::path& url) { steps.append("cleanup " + name(url)); },
        };
        // With absent the operation stays empty, which is how a test presents a coordinator that
        // has no batch engine.
        if (highThroughput != HighThroughput::absent) {
            result.highThroughputTranscribeAudio =
                [this](fs::path url, std::optional<QString> language,
                       TranscriptionAudioMetadata metadata, BatchTranscriptionWorkload workload,
                       std::stop_token) -> QCoro::Task<std::optional<TranscriptionResult>> {
                // The duration is printed in its shortest form, so 42.0 becomes "42" and 12.5
                // stays "12.5". It comes from the metadata argument, which may carry another
                // duration than the validated one.
                record(QStringLiteral("highThroughput %1 language=%2 duration=%3 workload=%4")
                           .arg(name(url), languageText(language))
                           .arg(metadata.durationSeconds)
                           .arg(workloadText(workload)));
                // The frame count has to arrive as validated, even where the coordinator puts in a
                // different duration.
                EXPECT_EQ(metadata.frameCount, validated.frameCount);
                // The stop precedes the switch, so an error thrown below reaches the coordinator
                // when its token is already stopped.
                if (stopDuringHighThroughput) {
                    stopDuringHighThroughput->request_stop();
                }
                switch (highThroughput) {
                case HighThroughput::result:
                    co_return TranscriptionResult(highThroughputResult);
                case HighThroughput::error:
                    throw std::runtime_error("batch runtime missing");
                case HighThroughput::cancellation:
                    throw CancellationError();
                // Listed so the switch covers each enumerator; both labels fall through to the
                // empty answer.
                case HighThroughput::absent:
                case HighThroughput::nothing:
                    break;
                }
                // An empty result declines the job without an error, which should lead to the
                // profiled engine.
                co_return std::nullopt;
            };
        }
        return result;
    }

    // A plain request: English, managed copy, no workload and no profile. Tests change single
    // fields from there. The callback captures this object, so the request must not be used after
    // it is gone.
    Coordinator::Request request() {
        return {
            .inputURL = inputFile,
            .language = QStringLiteral("en"),
            .backendDisplayName = QStringLiteral("Whisper"),
            .modelName = QStringLiteral("ggml-base"),
            .processingOptions = TextProcessingOptions{},
            .retentionPolicy = AudioFileRetentionPolicy::managedCopy,
            .batchWorkload = std::nullopt,
            .reprocessProfile = std::nullopt,
            .onImportDiagnosticsReport =
                [this](TranscriptionImportDiagnosticsReport report) -> QCoro::Task<> {
                steps.append("callback");
                callbackReports.append(report);
                co_return;
            },
        };
    }

    // Builds a new coordinator from the current field values for each call. The request is taken
    // by value, so a test can still read its own copy afterwards. Exceptions from the task reach
    // the caller.
    AudioFileTranscriptionOutput run(Coordinator::Request request, std::stop_token stop = {}) {
        const Coordinator coordinator(operations());
        return runTask(coordinator.transcribeFile(std::move(request), std::move(stop)));
    }

    // Counts steps by prefix, so "cleanup" matches "cleanup velmora_import_1_prepared.wav".
    int count(const QString& prefix) const {
        return int(std::count_if(steps.begin(), steps.end(),
                                 [&](const QString& step) { return step.startsWith(prefix); }));
    }

private:
    static QString name(const fs::path& url) {
        return QString::fromStdString(url.filename().string());
    }

    // Logs the step first and throws second, so a failed step still appears in the list. With
    // failAt set to "prepare", the step "prepare Interview.m4a profile=none" is appended and then
    // "failed at prepare" is thrown.
    void record(const QString& step) {
        steps.append(step);
        if (!failAt.isEmpty() && step.startsWith(failAt)) {
            throw std::runtime_error(("failed at " + failAt).toStdString());
        }
    }
};

// Covers a whole run on the profiled path, comparing the complete step list and the complete
// output.
TEST(AudioFileTranscriptionCoordinatorTests, TheStepsRunInOrderAndFillTheOutput) {
    RecordingOperations fake;
    // The text has padding, a filler word and a doubled word, so processed and raw text differ.
    // The engine reports no language, so the "en" in the output has to come from the request.
    fake.profiledResult = TranscriptionResult(
        "  um so the the plan is ready  ", std::nullopt, 39.0, std::nullopt,
        QList<TranscriptionSegment>{{0.0, 1.5, "um so"}, {1.5, 3.0, "the plan is ready"}});
    Coordinator::Request request = fake.request();
    request.processingOptions.removeFillerWords = true;

    const AudioFileTranscriptionOutput output = fake.run(request);
    // Retention has to come before cleanup because both work on the same prepared file. No batch
    // step appears, as the request has no workload and the fake offers no batch operation.
    EXPECT_EQ(fake.steps, (QStringList{
                              "inspect Interview.m4a",
                              "prepare Interview.m4a profile=none",
                              "validate velmora_import_1_prepared.wav",
                              "report Interview.m4a velmora_import_1_prepared.wav language=en "
                              "quality=good/0",
                              "callback",
                              "profiled velmora_import_1_prepared.wav language=en profile=none",
                              "retain velmora_import_1_prepared.wav",
                              "cleanup velmora_import_1_prepared.wav",
                          }));
    // The expected text is computed with the same processor and options, so the test does not
    // depend on the processor's exact rules.
    const QString processed =
        TextProcessor::process(fake.profiledResult.text, request.processingOptions);
    // Guards the comparison below against passing with two empty texts.
    ASSERT_FALSE(processed.isEmpty());
    // Uses 42, the inspected duration, rather than the validated 40 or the engine's 39.
    const TranscriptionQualityReport quality =
        TranscriptionQualityAnalyzer::analyze(fake.profiledResult.text, processed, "en", 42.0);
    // The raw text keeps its padding and the segments keep their filler words; processing touches
    // the main text alone. Diagnostics and recommendations rest on the reported audio.
    const AudioFileTranscriptionOutput expected{
        .text = processed,
        .rawText = fake.profiledResult.text,
        .language = "en",
        .duration = 42.0,
        .retainedAudioIdentifier = "RETAINED.wav",
        .backendDisplayName = "Whisper",
        .modelName = "ggml-base",
        .importDiagnostics = fake.reportedAudio,
        .qualityReport = quality,
        .reprocessRecommendations =
            TranscriptionReprocessPlanner::recommendations(quality, fake.reportedAudio, "en"),
        .appliedReprocessProfile = std::nullopt,
        .segments = {{0.0, 1.5, "um so"}, {1.5, 3.0, "the plan is ready"}},
    };
    EXPECT_EQ(output, expected);
    // The report is built before transcription: it never carries the
    // measured quality.
    ASSERT_EQ(fake.callbackReports.size(), 1);
    EXPECT_EQ(fake.callbackReports[0], fake.reports[0]);
    EXPECT_EQ(fake.callbackReports[0].qualityState, TranscriptQualityState::good);
    EXPECT_TRUE(fake.callbackReports[0].qualityIssues.isEmpty());
}

// Shows how workload, profile and the batch engine's answer together decide which engine runs, and
// that a fallback calls both in turn.
TEST(AudioFileTranscriptionCoordinatorTests, ThePathFollowsTheWorkloadAndTheHighThroughputAnswer) {
    // Expects duration=42, so the batch engine is given the inspected duration in place of the
    // validated 40. Each case appends its workload, for example "1/90".
    const QString batchStep =
        "highThroughput velmora_import_1_prepared.wav language=en duration=42 workload=";
    const QString profiledStep = "profiled velmora_import_1_prepared.wav language=en profile=";
    const QString fallbackLog =
        "High-throughput transcription unavailable, falling back: batch runtime missing";
    struct Case {
        const char* name;
        std::optional<BatchTranscriptionWorkload> workload;
        std::optional<TranscriptionReprocessProfile> profile;
        HighThroughput highThroughput;
        QStringList transcriptionSteps;
        QString text;
        QStringList logs;
    };
    // Carries no workload of its own. Its segmentation policy by itself is what should lead to the
    // batch engine, with a file import of unknown length ("0/none").
    const auto speechAware =
        profile("speech-aware", std::nullopt, TranscriptionSegmentationPolicy::speechAwareVAD);
    const Case cases[] = {
        {"workload taken by the batch path",
         BatchTranscriptionWorkload::meetingImport(90),
         std::nullopt,
         HighThroughput::result,
         {batchStep + "1/90"},
         "Batch text.",
         {}},
        {"no workload, no batch call",
         std::nullopt,
         std::nullopt,
         HighThroughput::result,
         {profiledStep + "none"},
         "Profiled text.",
         {}},
        {"speech-aware profile asks for a file import",
         std::nullopt,
         speechAware,
         HighThroughput::result,
         {batchStep + "0/none"},
         "Batch text.",
         {}},
        {"speech-aware profile without a batch operation",
         std::nullopt,
         speechAware,
         HighThroughput::absent,
         {profiledStep + "speech-aware"},
         "Profiled text.",
         {}},
        {"plain profile keeps the profiled path",
         std::nullopt,
         profile("left-only"),
         HighThroughput::result,
         {profiledStep + "left-only"},
         "Profiled text.",
         {}},
        {"declined job falls back silently",
         BatchTranscriptionWorkload::fileImport(std::nullopt),
         std::nullopt,
         HighThroughput::nothing,
         {batchStep + "0/none", profiledStep + "none"},
         "Profiled text.",
         {}},
        {"failed batch falls back with a log",
         BatchTranscriptionWorkload::meetingTrack(61),
         std::nullopt,
         HighThroughput::error,
         {batchStep + "2/61", profiledStep + "none"},
         "Profiled text.",
         {fallbackLog}},
    };
    // Each case gets a new fake and log capture, so no steps or messages carry over.
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        RecordingOperations fake;
        fake.highThroughput = expected.highThroughput;
        Coordinator::Request request = fake.request();
        request.batchWorkload = expected.workload;
        request.reprocessProfile = expected.profile;
        // Created before the run so that a message logged during it is captured.
        const LogCapture log(logCategory);

        const AudioFileTranscriptionOutput output = fake.run(request);
        // Keeps the two engine steps in call order. A fallback therefore shows as a batch step
        // followed by a profiled step, and an engine called without need makes the lists differ.
        EXPECT_EQ(fake.steps.filter(QRegularExpression("^(highThroughput|profiled)")),
                  expected.transcriptionSteps);
        EXPECT_EQ(output.text, expected.text);
        // The profile is reported back even when the batch engine did the work and was never
        // handed it.
        EXPECT_EQ(output.appliedReprocessProfile, expected.profile);
        QStringList logged;
        for (const auto& [type, message] : log.messages()) {
            // A fallback after an error is logged as critical. A declined job, by contrast,
            // expects an empty log.
            EXPECT_EQ(type, QtCriticalMsg);
            logged.append(message);
        }
        EXPECT_EQ(logged, expected.logs);
        EXPECT_EQ(fake.count("cleanup"), 1);
    }
}

// Cancellation must not be taken for a batch failure: no fallback, no retention and no log, but
// still one cleanup.
TEST(AudioFileTranscriptionCoordinatorTests, CancellationInTheBatchPathEndsTheRun) {
    struct Case {
        const char* name;
        HighThroughput highThroughput;
        bool stopDuringCall;
    };
    // The middle case throws an ordinary runtime error after the stop was requested. It must
    // surface as CancellationError, although the same error without a stop leads to the profiled
    // engine.
    const Case cases[] = {
        {"cancellation error", HighThroughput::cancellation, false},
        {"other error once the task is stopped", HighThroughput::error, true},
        {"cancellation error once the task is stopped", HighThroughput::cancellation, true},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        RecordingOperations fake;
        fake.highThroughput = expected.highThroughput;
        std::stop_source stop;
        if (expected.stopDuringCall) {
            fake.stopDuringHighThroughput = &stop;
        }
        Coordinator::Request request = fake.request();
        // A workload is needed here, since without it or a speech-aware profile the batch
        // operation would not be called.
        request.batchWorkload = BatchTranscriptionWorkload::fileImport(120);
        const LogCapture log(logCategory);

        EXPECT_THROW(fake.run(request, stop.get_token()), CancellationError);
        EXPECT_EQ(fake.count("profiled"), 0);
        EXPECT_EQ(fake.count("retain"), 0);
        // The audio had been prepared before the batch call, so a cancelled run still has a file
        // to remove.
        EXPECT_EQ(fake.steps.last(), "cleanup velmora_import_1_prepared.wav");
        EXPECT_EQ(fake.count("cleanup"), 1);
        EXPECT_TRUE(log.messages().isEmpty());
    }
}

// The first positive duration wins, in the order inspected, validated, engine; if none is positive
// the output gets 0. So 0, 12.5, 7 gives 12.5, and -2, -1, -3 gives 0.
TEST(AudioFileTranscriptionCoordinatorTests, DurationsFallBackFromInspectedToValidatedToEngine) {
    struct Case {
        double inspected;
        double validated;
        double engine;
        double duration;
        // What the batch engine is told before any engine duration exists: the inspected value if
        // positive, otherwise the validated one unchanged. That is why the last case expects "-1"
        // here but 0 in the output.
        QString batchDuration;
    };
    const Case cases[] = {
        {42.0, 40.0, 39.0, 42.0, "42"}, {0.0, 12.5, 7.0, 12.5, "12.5"},
        {0.0, 0.0, 7.0, 7.0, "0"},      {-1.0, 0.0, 7.0, 7.0, "0"},
        {0.0, 0.0, 0.0, 0.0, "0"},      {-2.0, -1.0, -3.0, 0.0, "-1"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.duration);
        RecordingOperations fake;
        fake.inspected.durationSeconds = expected.inspected;
        fake.validated.durationSeconds = expected.validated;
        // Declining the job makes both engines run, so one run shows the batch duration and the
        // engine fallback together.
        fake.highThroughput = HighThroughput::nothing;
        fake.profiledResult.duration = expected.engine;
        // A loop gives a quality issue, so the analysis' duration shows.
        fake.profiledResult.text = "we are here. we are here. we are here. we are here.";
        Coordinator::Request request = fake.request();
        request.batchWorkload = BatchTranscriptionWorkload::fileImport(std::nullopt);

        const AudioFileTranscriptionOutput output = fake.run(request);
        EXPECT_EQ(output.duration, expected.duration);
        // Field 3, counted from zero between spaces, is the duration part of the step. If no batch
        // step was logged, value(0) yields an empty string and the comparison fails instead of
        // reading out of range.
        EXPECT_EQ(fake.steps.filter("highThroughput").value(0).section(' ', 3, 3),
                  "duration=" + expected.batchDuration);
        // The analysis must be given the same resolved duration that the output reports.
        EXPECT_EQ(output.qualityReport,
                  TranscriptionQualityAnalyzer::analyze(fake.profiledResult.text, output.text, "en",
                                                        expected.duration));
    }
}

// Cleanup is owed from the moment preparation has returned a path. Failures before that expect
// none; later ones expect exactly one, as the last step, with the original error passed on.
TEST(AudioFileTranscriptionCoordinatorTests, ThePreparedFileIsCleanedUpOnceOnEveryExit) {
    struct Case {
        const char* failAt;
        bool prepared;
    };
    const Case cases[] = {
        {"inspect", false}, {"prepare", false}, {"validate", true},
        {"profiled", true}, {"callback", true},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.failAt);
        RecordingOperations fake;
        fake.failAt = expected.failAt;
        Coordinator::Request request = fake.request();
        // Replaces the default callback, which does not look at failAt, with one that can throw.
        // An exception from the caller's callback ends the run, unlike one from building the
        // report.
        request.onImportDiagnosticsReport =
            [&fake](TranscriptionImportDiagnosticsReport) -> QCoro::Task<> {
            fake.steps.append("callback");
            if (fake.failAt == "callback") {
                throw std::runtime_error("failed at callback");
            }
            co_return;
        };
        try {
            fake.run(request);
            ADD_FAILURE() << "the run did not fail";
        } catch (const std::runtime_error& error) {
            // The original message must come through without added text.
            EXPECT_EQ(QString::fromUtf8(error.what()), "failed at " + fake.failAt);
        }
        EXPECT_EQ(fake.count("cleanup"), expected.prepared ? 1 : 0);
        EXPECT_EQ(fake.count("retain"), 0);
        if (expected.prepared) {
            EXPECT_EQ(fake.steps.last(), "cleanup velmora_import_1_prepared.wav");
        }
    }

    // The same rule for a validation error, whose own type has to reach the caller. The override
    // replaces the recording lambda, so no validate step is logged here.
    RecordingOperations validation;
    Coordinator::Operations operations = validation.operations();
    operations.validateAudio = [](const fs::path&) -> TranscriptionAudioMetadata {
        throw TranscriptionAudioValidationError::tooShort(0.1);
    };
    const Coordinator coordinator(std::move(operations));
    EXPECT_THROW(runTask(coordinator.transcribeFile(validation.request())),
                 TranscriptionAudioValidationError);
    // Comparing the filtered list checks both the number of cleanups and the file they were given.
    EXPECT_EQ(validation.steps.filter("cleanup"),
              QStringList{"cleanup velmora_import_1_prepared.wav"});
}

// A text can end up empty in three ways: nothing returned, white space alone, or filler words that
// processing removes. Each counts as no speech, even though the raw text of the last two is not
// empty.
TEST(AudioFileTranscriptionCoordinatorTests, AnEmptyProcessedTextFailsAndRetainsNothing) {
    for (const char* text : {"", "   \n\t ", "um uh"}) {
        SCOPED_TRACE(text);
        RecordingOperations fake;
        fake.profiledResult.text = QString::fromUtf8(text);
        Coordinator::Request request = fake.request();
        request.processingOptions.removeFillerWords = true;
        try {
            fake.run(request);
            ADD_FAILURE() << "the run did not fail";
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error, TranscriptionError::transcriptionFailed("No speech detected"));
            EXPECT_STREQ(error.what(), "Transcription failed: No speech detected");
        }
        // The text is checked before retention, so a run without speech leaves no managed copy
        // behind.
        EXPECT_EQ(fake.count("retain"), 0);
        EXPECT_EQ(fake.steps.last(), "cleanup velmora_import_1_prepared.wav");
        EXPECT_EQ(fake.count("cleanup"), 1);
    }
}

// Skipping by policy means the retain operation is not called at all. A retention that yields
// nothing is no error either: the run succeeds without an identifier.
TEST(AudioFileTranscriptionCoordinatorTests, RetentionFollowsThePolicy) {
    RecordingOperations skipping;
    Coordinator::Request request = skipping.request();
    request.retentionPolicy = AudioFileRetentionPolicy::skipManagedCopy;
    EXPECT_EQ(skipping.run(request).retainedAudioIdentifier, std::nullopt);
    EXPECT_EQ(skipping.count("retain"), 0);
    EXPECT_EQ(skipping.count("cleanup"), 1);

    RecordingOperations failing;
    failing.retainedIdentifier = std::nullopt;
    EXPECT_EQ(failing.run(failing.request()).retainedAudioIdentifier, std::nullopt);
    // Compares the last two steps, so cleanup must still follow a retention that gave no
    // identifier.
    EXPECT_EQ(failing.steps.mid(failing.steps.size() - 2),
              (QStringList{"retain velmora_import_1_prepared.wav",
                           "cleanup velmora_import_1_prepared.wav"}));
}

// A profile's language override replaces the request's "en" in the report, both engine calls and
// the recommendations.
TEST(AudioFileTranscriptionCoordinatorTests, AProfileLanguageReachesEveryStep) {
    struct Case {
        const char* name;
        std::optional<QString> engineLanguage;
        std::optional<QString> outputLanguage;
    };
    // For the output, the language reported by the engine comes first ("fr"); the override "de"
    // fills in when the engine reports none.
    const Case cases[] = {{"engine reports one", "fr", "fr"},
                          {"engine reports none", std::nullopt, "de"}};
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        RecordingOperations fake;
        // Makes both engines run, which gives three steps that carry a language: report, batch and
        // profiled.
        fake.highThroughput = HighThroughput::nothing;
        fake.profiledResult.language = expected.engineLanguage;
        Coordinator::Request request = fake.request();
        request.language = "en";
        request.batchWorkload = BatchTranscriptionWorkload::fileImport(90);
        request.reprocessProfile = profile("german", "de");

        const AudioFileTranscriptionOutput output = fake.run(request);
        // The first count fixes how many steps carry a language, the second requires all of them
        // to say "de". Together they rule out a step that kept "en".
        EXPECT_EQ(fake.steps.filter("language=").size(), 3);
        EXPECT_EQ(fake.steps.filter("language=de").size(), 3)
            << fake.steps.join('\n').toStdString();
        EXPECT_EQ(output.language, expected.outputLanguage);
        // The planner gets the override, even in the case where the engine reported "fr".
        EXPECT_EQ(output.reprocessRecommendations,
                  TranscriptionReprocessPlanner::recommendations(output.qualityReport,
                                                                 output.importDiagnostics, "de"));
    }

    // With no override, no request language and no engine language, the output language stays
    // empty. Two steps carry a language here because this fake has no batch operation.
    RecordingOperations noOverride;
    Coordinator::Request request = noOverride.request();
    request.language = std::nullopt;
    request.reprocessProfile = profile("plain");
    noOverride.profiledResult.language = std::nullopt;
    EXPECT_EQ(noOverride.run(request).language, std::nullopt);
    EXPECT_EQ(noOverride.steps.filter("language=none").size(), 2);
}

// Diagnostics are optional to a run: if the report cannot be built, transcription goes on, the
// output keeps the inspected audio and the callback is not called.
TEST(AudioFileTranscriptionCoordinatorTests, AFailedReportIsLoggedAndTheInspectionKept) {
    RecordingOperations fake;
    fake.failAt = "report";
    const LogCapture log(logCategory);
    const AudioFileTranscriptionOutput output = fake.run(fake.request());
    EXPECT_EQ(output.importDiagnostics, fake.inspected);
    EXPECT_TRUE(fake.callbackReports.isEmpty());
    EXPECT_EQ(fake.count("callback"), 0);
    // Compares the whole log, so the failure must be logged once, as critical, with the cause
    // after the colon.
    EXPECT_EQ(log.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtCriticalMsg, "Import diagnostics report unavailable: failed at report"}}));
    EXPECT_EQ(fake.count("cleanup"), 1);
}

// A verdict from the engine replaces the local analysis unless it is good; a good one does not
// hide problems the analysis finds.
TEST(AudioFileTranscriptionCoordinatorTests, AnEngineVerdictOtherThanGoodWins) {
    const TranscriptionQualityReport lowConfidence{
        .state = TranscriptQualityState::lowConfidence,
        .issues = {{TranscriptionQualityIssueKind::repeatedLoop, "engine says so"}}};
    RecordingOperations fake;
    fake.reportedAudio.channelCount = 2;
    // Gives the planner an audio problem to act on in addition to the engine's verdict.
    fake.reportedAudio.warnings = {TranscriptionImportAudioWarning::channelImbalanceDetected};
    fake.profiledResult.qualityReport = lowConfidence;
    const AudioFileTranscriptionOutput output = fake.run(fake.request());
    EXPECT_EQ(output.qualityReport, lowConfidence);
    const auto recommendations =
        TranscriptionReprocessPlanner::recommendations(lowConfidence, fake.reportedAudio, "en");
    // Without this check, the comparison below could pass with two empty lists.
    EXPECT_FALSE(recommendations.isEmpty());
    EXPECT_EQ(output.reprocessRecommendations, recommendations);

    RecordingOperations good;
    good.profiledResult.qualityReport = TranscriptionQualityReport::good();
    // A looped text that the local analysis flags, so the engine's good verdict and the analysis
    // disagree.
    good.profiledResult.text = "we are here. we are here. we are here. we are here.";
    EXPECT_NE(good.run(good.request()).qualityReport.state, TranscriptQualityState::good);
}

// With no prepare or profiled operation given, the coordinator must build them from the simpler
// convert and transcribe operations.
TEST(AudioFileTranscriptionCoordinatorTests, DerivedOperationsUseConvertAndTranscribe) {
    RecordingOperations fake;
    // Captured by reference in both lambdas, so it has to outlive the coordinator's run.
    QStringList calls;
    Coordinator::Operations operations = fake.operations();
    operations.prepareAudio = {};
    operations.convertAudio = [&calls](fs::path url, std::stop_token) -> QCoro::Task<fs::path> {
        calls.append("convert " + QString::fromStdString(url.filename().string()));
        co_return preparedFile;
    };
    operations.profiledTranscribeAudio = {};
    operations.transcribeAudio = [&calls](fs::path url, std::optional<QString> language,
                                          std::stop_token) -> QCoro::Task<TranscriptionResult> {
        calls.append(
            QStringLiteral("transcribe %1 %2")
                .arg(QString::fromStdString(url.filename().string()), languageText(language)));
        co_return TranscriptionResult("hello there", "en", 3.0);
    };
    const Coordinator coordinator(std::move(operations));
    const AudioFileTranscriptionOutput output = runTask(coordinator.transcribeFile(fake.request()));
    // Conversion gets the input file, and the engine gets the converted file with the request's
    // language.
    EXPECT_EQ(calls, (QStringList{"convert Interview.m4a",
                                  "transcribe velmora_import_1_prepared.wav en"}));
    EXPECT_EQ(output.text, "Hello there.");
}

// The constructor itself rejects an incomplete set of operations, before any file is touched.
TEST(AudioFileTranscriptionCoordinatorTests, RequiredOperationsMustBeGiven) {
    RecordingOperations fake;
    // Takes a pointer to a member and empties that operation in a fresh set. The parameter is
    // generic because the operations have different function types.
    const auto without = [&](auto field) {
        Coordinator::Operations operations = fake.operations();
        operations.*field = {};
        return operations;
    };
    const auto build = [](Coordinator::Operations operations) {
        const Coordinator coordinator(std::move(operations));
    };
    EXPECT_THROW(build(without(&Coordinator::Operations::retainAudio)), std::invalid_argument);
    EXPECT_THROW(build(without(&Coordinator::Operations::cleanupAudio)), std::invalid_argument);
    // Fails because the fake leaves transcribeAudio empty as well, so no engine remains to derive
    // a profiled call from.
    EXPECT_THROW(build(without(&Coordinator::Operations::profiledTranscribeAudio)),
                 std::invalid_argument);
    // Inspection may be left out; construction succeeds without it.
    EXPECT_NO_THROW(build(without(&Coordinator::Operations::inspectImportAudio)));
}

} // namespace
} // namespace velmora
