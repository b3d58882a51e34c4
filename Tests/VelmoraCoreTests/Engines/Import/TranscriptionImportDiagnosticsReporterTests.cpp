/*
 * Tests how a report is put together from audio diagnostics, planned speech chunks, a quality
 * result and a language setting. The first group calls report() with values built in memory, which
 * fixes the coverage arithmetic, the added warning, the notes and the suggested profiles. The
 * second group goes through makeReport(): one overload takes an already converted file and plans
 * the speech in it, the other starts from the source file with a converter. The note texts below
 * are compared as whole strings, so a change of wording must be made here too.
 */
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Audio/Files/AudioConversionError.h"
#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Engines/Import/TranscriptionImportDiagnosticsReporter.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Audio/Files/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmora {
namespace {

using Warning = TranscriptionImportAudioWarning;
using TranscriptionImportDiagnosticsReporter::report;

// Samples per second, used both to build the chunks and to read them back, so the lengths given in
// seconds return unchanged.
constexpr double rate = 16'000.0;

const QString longSilenceNote =
    "Long silence detected; prefer speech-aware reprocess before summary generation.";
const QString lowCoverageNote = "Low speech coverage detected; prefer speech-aware reprocess "
                                "with reset context if normal transcription loops or stalls.";
const QString stereoNote =
    "Stereo or multichannel source detected; compare mono mix with channel-specific reprocess.";
const QString imbalanceNote = "Channel imbalance detected; inspect left/right channel output "
                              "before trusting the transcript.";
const QString lowVolumeNote =
    "Low volume detected; normalize or re-capture if transcription omits speech.";
const QString clippingNote =
    "Clipping detected; transcript may contain distorted or missing words.";
const QString loopNote = "Repeated-loop quality issue detected; block summaries until reprocessed.";
const QString noSpeechNote = "No speech-aware regions were detected; verify the file is audible "
                             "before transcription.";

// Leaves the channel list and both ratios at their defaults, so a warning appears in the result
// only if it was passed in or added by the reporter.
TranscriptionImportAudioDiagnostics audio(double seconds, qint64 channels = 1,
                                          QList<Warning> warnings = {}) {
    return {.durationSeconds = seconds,
            .channelCount = channels,
            .sampleRate = 48'000.0,
            .warnings = std::move(warnings)};
}

// Chunks of the given lengths in seconds, one after another.
std::vector<WhisperChunkPlan> plan(std::initializer_list<double> lengths) {
    // Each chunk starts where the one before it ends: {10.0, 5.0} gives offsets 0 and 160,000 with
    // lengths 160,000 and 80,000.
    std::vector<WhisperChunkPlan> chunks;
    qint64 offset = 0;
    for (const double seconds : lengths) {
        const auto length = qint64(seconds * rate);
        chunks.push_back({.offsetSamples = offset, .lengthSamples = length});
        offset += length;
    }
    return chunks;
}

const TranscriptionQualityIssue loop{TranscriptionQualityIssueKind::repeatedLoop, "Loop"};

TEST(TranscriptionImportDiagnosticsReporterTests, SpeechCoverageOfLongFiles) {
    struct Case {
        const char* name;
        double duration;
        std::vector<WhisperChunkPlan> speech;
        double coverage;
        bool lowCoverage;
    };
    // Coverage is speech time over file time: 15 / 120 = 0.125 is low, while 12 / 60 = 0.2 sits on
    // the limit and is not. The 50 s file has just 0.04 but is too short to be judged. Chunks of
    // 70 s in a 60 s file are capped at 1.0, and a length of 0 gives 0.0 instead of a division by
    // zero.
    const QList<Case> cases = {
        {"two minutes with 15 s of speech", 120.0, plan({10.0, 5.0}), 0.125, true},
        {"shorter than a minute", 50.0, plan({2.0}), 0.04, false},
        {"exactly a fifth of a minute", 60.0, plan({12.0}), 0.2, false},
        {"speech beyond the file's end", 60.0, plan({40.0, 30.0}), 1.0, false},
        {"no speech at all", 600.0, {}, 0.0, false},
        {"no length", 0.0, plan({1.0}), 0.0, false},
    };
    for (const Case& example : cases) {
        const auto result = report("meeting.m4a", audio(example.duration), example.speech, rate,
                                   TranscriptionQualityReport::good(), std::nullopt);
        EXPECT_EQ(result.speechRegionCount, qint64(example.speech.size())) << example.name;
        EXPECT_DOUBLE_EQ(result.speechCoverageRatio, example.coverage) << example.name;
        EXPECT_EQ(result.audio.warnings.contains(Warning::lowSpeechCoverageDetected),
                  example.lowCoverage)
            << example.name;
        // The low-coverage note must come and go together with the warning.
        EXPECT_EQ(result.notes.contains(lowCoverageNote), example.lowCoverage) << example.name;
        // A file without any speech gets its own note in place of the low-coverage one, although
        // its coverage of 0 is lower still.
        EXPECT_EQ(result.notes.contains(noSpeechNote),
                  example.speech.empty() && example.duration > 0.0)
            << example.name;
    }
}

TEST(TranscriptionImportDiagnosticsReporterTests, AssemblesTheReportFromItsParts) {
    // The same issue is given twice: both copies must stay in the list of issues, but they lead to
    // a single note.
    const TranscriptionQualityReport quality{TranscriptQualityState::likelyBroken, {loop, loop}};
    // The folders are cut from the name. The setting "EN_us" ends up as "en" in the profile ID, so
    // its case is ignored and the part after the underscore is dropped.
    const auto result =
        report("recordings/2024/team sync.m4a", audio(120.0, 1, {Warning::longSilenceDetected}),
               plan({10.0, 5.0}), rate, quality, QStringLiteral("EN_us"));
    // Comparing whole reports also catches a field that should have stayed untouched. The
    // low-coverage warning (15 / 120 = 0.125) is appended after the one passed in.
    EXPECT_EQ(result,
              (TranscriptionImportDiagnosticsReport{
                  .sourceFileName = "team sync.m4a",
                  .audio = audio(
                      120.0, 1, {Warning::longSilenceDetected, Warning::lowSpeechCoverageDetected}),
                  .speechRegionCount = 2,
                  .speechDurationSeconds = 15.0,
                  .speechCoverageRatio = 0.125,
                  .qualityState = TranscriptQualityState::likelyBroken,
                  .qualityIssues = {loop, loop},
                  .reprocessProfileIDs = {"forced-en-vad-no-context"},
                  .notes = {longSilenceNote, lowCoverageNote, loopNote},
              }));
}

TEST(TranscriptionImportDiagnosticsReporterTests, NotesComeInTheirOrderAndOnceEach) {
    // The warnings are passed in an order that differs from that of the notes, which shows that
    // the notes follow their own sequence. Low coverage is not passed in; it follows from 60 s of
    // speech in 3,600 s, about 0.017.
    const auto everything =
        audio(3'600.0, 2,
              {Warning::stereoSourceWillBeMixedToMono, Warning::silentChannelDetected,
               Warning::channelImbalanceDetected, Warning::longSilenceDetected,
               Warning::clippingDetected, Warning::lowVolumeDetected});
    const auto result = report("call.wav", everything, plan({60.0}), rate,
                               {TranscriptQualityState::lowConfidence, {loop, loop}}, std::nullopt);
    // Silent channel and channel imbalance share one note, and the doubled loop issue adds one, so
    // eight different findings give seven notes.
    EXPECT_EQ(result.notes, QStringList({longSilenceNote, lowCoverageNote, stereoNote,
                                         imbalanceNote, lowVolumeNote, clippingNote, loopNote}));
    // With no language set, the forced profile carries no language code. The left and right
    // profiles go with the stereo source.
    EXPECT_EQ(result.reprocessProfileIDs,
              QStringList({"forced-vad-no-context", "left-channel-vad-no-context",
                           "right-channel-vad-no-context"}));
}

TEST(TranscriptionImportDiagnosticsReporterTests, WithoutASampleRateThereIsNoSpeechDuration) {
    // A rate of 0 cannot turn samples into seconds, so the duration falls back to 0. The chunk is
    // still counted, and because a region exists, the coverage of 0 in a 100 s file is reported as
    // low and not as missing speech.
    const auto result = report("a.wav", audio(100.0), plan({10.0}), 0.0,
                               TranscriptionQualityReport::good(), std::nullopt);
    EXPECT_EQ(result.speechRegionCount, 1);
    EXPECT_EQ(result.speechDurationSeconds, 0.0);
    EXPECT_TRUE(result.audio.warnings.contains(Warning::lowSpeechCoverageDetected));
}

class TranscriptionImportDiagnosticsReporterFileTest : public ::testing::Test {
protected:
    // Runs after every test here, including those whose conversion fails, so a temporary converted
    // file must be removed on the error path too.
    void TearDown() override { EXPECT_EQ(test::convertedFilesLeftBehind(), QStringList()); }

    test::MediaFixtures fixtures_;
    const AudioFileConverter converter_{};
};

TEST_F(TranscriptionImportDiagnosticsReporterFileTest, ConvertedFileIsPlannedForSpeech) {
    // Ten seconds of silence with a two-second tone from 4 s on.
    dantrel::test::WavAudio converted{.sampleRate = 16'000,
                                      .sampleFormat = dantrel::test::WavSampleFormat::float32};
    for (int index = 0; index < 160'000; ++index) {
        // At 16,000 samples per second, 64,000 to 96,000 is the span from 4 s to 6 s.
        const bool sounding = index >= 64'000 && index < 96'000;
        converted.samples.push_back(
            sounding ? 0.3F * float(std::sin(2.0 * std::numbers::pi * 220.0 * index / 16'000.0))
                     : 0.0F);
    }
    const auto file = fixtures_.folder() / "converted.wav";
    dantrel::test::writeWavFile(file, converted);

    // The name comes from the first argument, not from the converted file, so the report shows
    // what the user imported. The duration comes from the diagnostics passed in: 2.8 s of 10 s
    // gives 0.28.
    const auto result = TranscriptionImportDiagnosticsReporter::makeReport(
        "interview.mp3", file, audio(10.0), std::nullopt, TranscriptionQualityReport::good());
    EXPECT_EQ(result.sourceFileName, "interview.mp3");
    EXPECT_EQ(result.speechRegionCount, 1);
    EXPECT_NEAR(result.speechDurationSeconds, 2.8, 0.1); // padded by 0.4 s on each side
    EXPECT_NEAR(result.speechCoverageRatio, 0.28, 0.01);

    // A converted file that cannot be opened must throw; a report with no speech regions would
    // look like a silent recording.
    EXPECT_THROW(TranscriptionImportDiagnosticsReporter::makeReport(
                     "gone.mp3", fixtures_.folder() / "gone.wav", audio(10.0), std::nullopt,
                     TranscriptionQualityReport::good()),
                 PlatformError);
}

TEST_F(TranscriptionImportDiagnosticsReporterFileTest, WholeChainReportsOnTheImportedFile) {
    const auto m4a = fixtures_.stereo("standup.m4a", 3.0, {"-c:a", "aac"});
    // This overload is a coroutine that gets just the source file and derives the rest, so
    // runTask() drives it to its end.
    const auto result = dantrel::test::runTask(TranscriptionImportDiagnosticsReporter::makeReport(
        converter_, m4a, std::nullopt, TranscriptionQualityReport::good()));
    EXPECT_EQ(result.sourceFileName, "standup.m4a");
    EXPECT_EQ(result.audio.channelCount, 2);
    // The diagnostics describe the source at 48,000 Hz, not a converted copy.
    EXPECT_EQ(result.audio.sampleRate, 48'000.0);
    EXPECT_EQ(result.audio.warnings, QList<Warning>({Warning::stereoSourceWillBeMixedToMono}));
    EXPECT_EQ(result.speechRegionCount, 1);
    EXPECT_GT(result.speechCoverageRatio, 0.9);
    EXPECT_EQ(result.notes, QStringList({stereoNote}));
    // With good quality, no language and high coverage, no forced profile is suggested; the two
    // channel profiles come from the stereo source alone.
    EXPECT_EQ(result.reprocessProfileIDs,
              QStringList({"left-channel-vad-no-context", "right-channel-vad-no-context"}));
}

TEST_F(TranscriptionImportDiagnosticsReporterFileTest, WholeChainFailsWithTheFirstFailingStep) {
    // The truncated MP3 exists but does not convert completely, which has to surface as a
    // conversion error and not as a report on the part that could be read.
    const auto cut = fixtures_.truncated(fixtures_.stereo("long.mp3", 12.0, {"-c:a", "libmp3lame"}),
                                         "cut.mp3", 0.75);
    EXPECT_THROW(dantrel::test::runTask(TranscriptionImportDiagnosticsReporter::makeReport(
                     converter_, cut, std::nullopt, TranscriptionQualityReport::good())),
                 AudioConversionError);
    // A missing file gives a different error type from a damaged one, so callers can tell the two
    // apart.
    EXPECT_THROW(dantrel::test::runTask(TranscriptionImportDiagnosticsReporter::makeReport(
                     converter_, fixtures_.folder() / "missing.m4a", std::nullopt,
                     TranscriptionQualityReport::good())),
                 PlatformError);
}

} // namespace
} // namespace velmora
