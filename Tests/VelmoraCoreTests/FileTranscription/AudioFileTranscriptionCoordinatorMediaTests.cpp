/*
 * Drives whole transcription jobs on generated media files and checks the transcript, the
 * diagnostics and which files are left. run() sets the script, builds a request and a coordinator,
 * and waits for the task. The callbacks note what they were given in the fixture's members, which
 * the tests read afterwards. Converted files must be gone after success and failure alike, while
 * the input stays.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Files/AudioConversionError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Audio/Files/MediaFixtures.h"
#include "VelmoraCoreTests/Audio/Files/RecordingAnalysis.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using dantrel::test::runTask;
using Coordinator = AudioFileTranscriptionCoordinator;

// What the scripted engine answers.
enum class Script { text, blanks, lowConfidence, error, cancellation };

// The real inspector, converter, validator and reporter around an engine that
// answers from a script, a retention that copies into a folder of its own
// and a clean-up that deletes.
class AudioFileTranscriptionMediaTest : public testing::Test {
protected:
    // Makes the shared input once for the whole class; the tests only read it.
    static void SetUpTestSuite() {
        fixtures_ = new test::MediaFixtures;
        stereoM4a_ = fixtures_->stereo("stereo.m4a", 3.0, {"-c:a", "aac"});
    }
    // Deletes the media files at a fixed moment, before static objects are destroyed.
    static void TearDownTestSuite() {
        delete fixtures_;
        fixtures_ = nullptr;
    }
    // Runs after each test, so a converted file left behind fails the test that left it, whatever
    // else that test checks.
    void TearDown() override {
        EXPECT_EQ(test::convertedFilesLeftBehind(), QStringList()) << "a prepared file stayed";
    }

    // The callbacks capture this, so the fixture must outlive the coordinator and its task. run()
    // sees to that by waiting for the task.
    Coordinator coordinator() {
        return Coordinator({
            .transcribeAudio = [this](fs::path url, std::optional<QString> language,
                                      std::stop_token) -> QCoro::Task<TranscriptionResult> {
                // The file has to be measured here, during the call: the clean-up deletes it
                // before the test can look at it.
                const test::Recording prepared = test::readRecording(url);
                engineCalls_.append({url, prepared.sampleRate, prepared.channelCount,
                                     test::rootMeanSquare(prepared.samples), language});
                switch (script_) {
                case Script::text:
                    co_return TranscriptionResult("hello from the file", std::nullopt, 2.9);
                // The text is not empty but holds only blanks, which must count as no speech.
                case Script::blanks:
                    co_return TranscriptionResult("  \n\t ", "en", 2.9);
                case Script::lowConfidence:
                    co_return TranscriptionResult(
                        "hello", "en", 2.9, std::nullopt, std::nullopt,
                        {.state = TranscriptQualityState::lowConfidence, .issues = {}});
                case Script::error:
                    throw TranscriptionError::apiError(500, "engine down");
                case Script::cancellation:
                    // Stops the source whose token run() passed in, then throws as an engine that
                    // notices the stop would. The source is not renewed, so a later run in the
                    // same test would start already stopped.
                    stop_.request_stop();
                    throw CancellationError();
                }
                co_return TranscriptionResult();
            },
            .retainAudio = [this](const fs::path& url) -> std::optional<QString> {
                ++retainCalls_;
                const fs::path copy = fs::path(retained_.path().toStdString()) / "kept.wav";
                // Without options copy_file throws when the target exists, so one test can retain
                // only one file.
                fs::copy_file(url, copy);
                return QStringLiteral("kept.wav");
            },
            .cleanupAudio =
                [this](const fs::path& url) {
                    cleaned_.append(url);
                    // The overload with an error code does not throw when the deletion fails. A
                    // file that stays is reported by the check in TearDown instead.
                    std::error_code ignored;
                    fs::remove(url, ignored);
                },
        });
    }

    // The job asks for a managed copy, so a successful run is expected to reach retainAudio. The
    // language "en" holds unless a reprocess profile overrides it.
    Coordinator::Request request(const fs::path& input) {
        return {
            .inputURL = input,
            .language = QStringLiteral("en"),
            .backendDisplayName = QStringLiteral("Whisper"),
            .modelName = QStringLiteral("ggml-base"),
            .processingOptions = TextProcessingOptions{},
            .retentionPolicy = AudioFileRetentionPolicy::managedCopy,
            .onImportDiagnosticsReport =
                [this](TranscriptionImportDiagnosticsReport report) -> QCoro::Task<> {
                reports_.append(report);
                co_return;
            },
        };
    }

    AudioFileTranscriptionOutput run(const fs::path& input, Script script,
                                     std::optional<TranscriptionReprocessProfile> profile = {}) {
        // The engine callback reads script_ when it is called, so setting it before the task
        // starts is enough.
        script_ = script;
        Coordinator::Request job = request(input);
        job.reprocessProfile = std::move(profile);
        const Coordinator pipeline = coordinator();
        return runTask(pipeline.transcribeFile(std::move(job), stop_.get_token()));
    }

    struct EngineCall {
        fs::path file;
        int sampleRate;
        int channelCount;
        // Root mean square of the samples; it tells a mix of both channels from the left channel
        // alone.
        float level;
        std::optional<QString> language;
    };

    static test::MediaFixtures* fixtures_;
    static fs::path stereoM4a_;
    Script script_ = Script::text;
    std::stop_source stop_;
    QList<EngineCall> engineCalls_;
    // Files handed to cleanupAudio, in the order of the calls.
    QList<fs::path> cleaned_;
    int retainCalls_ = 0;
    QList<TranscriptionImportDiagnosticsReport> reports_;
    QTemporaryDir retained_;
};

test::MediaFixtures* AudioFileTranscriptionMediaTest::fixtures_ = nullptr;
fs::path AudioFileTranscriptionMediaTest::stereoM4a_;

TEST_F(AudioFileTranscriptionMediaTest, AStereoFileBecomesACleanedTranscript) {
    const AudioFileTranscriptionOutput output = run(stereoM4a_, Script::text);
    EXPECT_EQ(output.text, "Hello from the file.");
    EXPECT_EQ(output.rawText, "hello from the file");
    // This script reports no language, so the "en" of the request must fill the gap.
    EXPECT_EQ(output.language, "en");
    // The scripted result says 2.9, which lies outside 2.95 to 3.05, so this length must come from
    // the file and not from the engine.
    EXPECT_NEAR(output.duration, 3.0, 0.05);
    EXPECT_EQ(output.retainedAudioIdentifier, "kept.wav");
    EXPECT_EQ(output.importDiagnostics.channelCount, 2);
    EXPECT_EQ(output.importDiagnostics.sampleRate, 48'000.0);
    EXPECT_TRUE(output.importDiagnostics.warnings.contains(
        TranscriptionImportAudioWarning::stereoSourceWillBeMixedToMono));
    EXPECT_EQ(output.qualityReport, TranscriptionQualityReport::good());

    ASSERT_EQ(engineCalls_.size(), 1);
    // The source has two channels at 48 kHz. The engine must get one channel at 16 kHz, with the
    // level of the mix within 10 percent.
    EXPECT_EQ(engineCalls_[0].sampleRate, 16'000);
    EXPECT_EQ(engineCalls_[0].channelCount, 1);
    EXPECT_NEAR(engineCalls_[0].level, test::mixLevel, 0.1 * test::mixLevel);
    // The clean-up ran once, on the very file the engine read. That file is not the source, which
    // must still exist.
    EXPECT_EQ(cleaned_, QList<fs::path>{engineCalls_[0].file});
    EXPECT_NE(engineCalls_[0].file, stereoM4a_);
    EXPECT_TRUE(fs::exists(stereoM4a_));
    // The copy outlives the clean-up. Its 16 kHz show that the prepared file was retained and not
    // the 48 kHz source.
    const auto kept =
        TranscriptionAudioValidator::inspect(fs::path(retained_.path().toStdString()) / "kept.wav");
    EXPECT_EQ(kept.sampleRate, 16'000.0);

    ASSERT_EQ(reports_.size(), 1);
    EXPECT_EQ(reports_[0].sourceFileName, "stereo.m4a");
    EXPECT_EQ(reports_[0].qualityState, TranscriptQualityState::good);
    // The report sent through the callback and the output must describe the same measurements.
    EXPECT_EQ(reports_[0].audio, output.importDiagnostics);
    EXPECT_GE(reports_[0].speechRegionCount, 1);
}

TEST_F(AudioFileTranscriptionMediaTest, AProfileChannelIsConvertedByTheRealConverter) {
    // Overrides two things of the job: the language, "de" in place of "en", and the channels, left
    // alone in place of the mix. The level near leftLevel proves the second.
    TranscriptionReprocessProfile left;
    left.id = "left-channel";
    left.displayName = "Left";
    left.languageOverride = "de";
    left.audioChannelSelection = TranscriptionAudioChannelSelection::left;
    const AudioFileTranscriptionOutput output = run(stereoM4a_, Script::text, left);
    ASSERT_EQ(engineCalls_.size(), 1);
    EXPECT_NEAR(engineCalls_[0].level, test::leftLevel, 0.05 * test::leftLevel);
    // The override must reach the engine and also the output, since this script reports no
    // language itself.
    EXPECT_EQ(engineCalls_[0].language, "de");
    EXPECT_EQ(output.language, "de");
    EXPECT_EQ(output.appliedReprocessProfile, left);
}

TEST_F(AudioFileTranscriptionMediaTest, AMovieWithSoundIsTranscribedOnItsValidatedLength) {
    const fs::path movie = fixtures_->movie("movie.mp4", 3.0, {"-c:v", "libx264", "-c:a", "aac"});
    const AudioFileTranscriptionOutput output = run(movie, Script::text);
    EXPECT_EQ(output.text, "Hello from the file.");
    // The inspector reads audio files only: a movie gives the unknown
    // measurements, so the converted file's length counts.
    EXPECT_EQ(output.importDiagnostics.channelCount, 0);
    EXPECT_NEAR(output.duration, 3.0, 0.1);
    EXPECT_EQ(cleaned_.size(), 1);
}

TEST_F(AudioFileTranscriptionMediaTest, TheEngineScriptDecidesTheOutcome) {
    // Low confidence is no failure: run() returns, and the doubt shows only in the quality report.
    EXPECT_EQ(run(stereoM4a_, Script::lowConfidence).qualityReport.state,
              TranscriptQualityState::lowConfidence);
    EXPECT_EQ(cleaned_.size(), 1);

    struct Case {
        const char* name;
        Script script;
        QString message;
    };
    // Cancellation has to stay the last row, because it leaves stop_ stopped for the rest of the
    // test.
    const Case failures[] = {
        {"blanks", Script::blanks, "Transcription failed: No speech detected"},
        {"error", Script::error, TranscriptionError::apiError(500, "engine down").message()},
        {"cancellation", Script::cancellation, "The operation was cancelled"},
    };
    for (const Case& failure : failures) {
        SCOPED_TRACE(failure.name);
        // These members keep growing over the runs of one test, and the low-confidence run above
        // has already left entries. Each row starts from zero so that the checks below speak of
        // that row alone.
        cleaned_.clear();
        engineCalls_.clear();
        retainCalls_ = 0;
        try {
            run(stereoM4a_, failure.script);
            ADD_FAILURE() << "the run did not fail";
        } catch (const std::exception& error) {
            // The rows end in different exception types, so only the text is compared.
            EXPECT_EQ(QString::fromUtf8(error.what()), failure.message);
        }
        // The failure comes after the conversion: the engine was called once, so its file existed
        // and must now be gone. Nothing may be retained for a run without a transcript.
        ASSERT_EQ(engineCalls_.size(), 1);
        EXPECT_EQ(cleaned_, QList<fs::path>{engineCalls_[0].file});
        EXPECT_FALSE(fs::exists(engineCalls_[0].file));
        EXPECT_EQ(retainCalls_, 0);
    }
}

TEST_F(AudioFileTranscriptionMediaTest, BadInputFailsWithTheConverterOrValidatorError) {
    // The inputs fail for different reasons: no sound track, too little sound, a file cut short,
    // text under an audio name, no bytes at all, and a header without samples. In each case the
    // engine must not be reached.
    const QList<std::pair<QString, fs::path>> inputs = {
        {"video only", fixtures_->make("video-only.mp4",
                                       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=2",
                                        "-an", "-c:v", "libx264"})},
        {"0.05 s", fixtures_->make("short.wav", {"-f", "lavfi", "-i", test::monoTone.arg(0.05),
                                                 "-c:a", "pcm_s16le"})},
        {"truncated", fixtures_->truncated(stereoM4a_, "truncated.m4a", 0.3)},
        {"text named m4a", fixtures_->write("notes.m4a", "These are notes, not sound.\n")},
        {"zero length", fixtures_->write("empty.m4a", QByteArray())},
        {"header-only WAV", fixtures_->silentWav("header-only.wav", 0)},
    };
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name.toStdString());
        cleaned_.clear();
        // Which step notices the fault depends on the input, so the three error types count alike.
        // Handlers are tried in order, so the general one has to stay last; it fails the row.
        try {
            run(input, Script::text);
            ADD_FAILURE() << "the run did not fail";
        } catch (const AudioConversionError&) {
        } catch (const PlatformError&) {
        } catch (const TranscriptionAudioValidationError&) {
        } catch (const std::exception& error) {
            ADD_FAILURE() << "unexpected error: " << error.what();
        }
        EXPECT_TRUE(engineCalls_.isEmpty());
        // Checked for each row as well as in TearDown, so a file left behind is tied to the input
        // that caused it.
        EXPECT_EQ(test::convertedFilesLeftBehind(), QStringList());
        // The list may be empty when no converted file came about. What was cleaned must not be
        // the user's own file.
        for (const fs::path& file : cleaned_) {
            EXPECT_NE(file, input);
        }
        EXPECT_TRUE(fs::exists(input));
    }
}

} // namespace
} // namespace velmora
