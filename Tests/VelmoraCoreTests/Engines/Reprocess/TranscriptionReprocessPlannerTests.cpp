/*
 * Checks which reprocess profiles are offered for a quality report, audio diagnostics and a
 * requested language. A repeated loop or a silence warning brings in the profile for the current
 * mix; a silent or unbalanced channel on a source with more than one channel brings in the left
 * and right profiles, with the mix first when both apply. The language is cut to a short code that
 * goes into the ids, names, texts and override. The first test looks at the choice of profiles,
 * the later ones at the language.
 */
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessPlanner.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace transcriptionReprocessPlannerTests {

using Warning = TranscriptionImportAudioWarning;

// The issue in the list is what counts here; the same state with an empty list brings no
// recommendation in the table below.
const TranscriptionQualityReport loopReport{
    TranscriptQualityState::likelyBroken,
    {{TranscriptionQualityIssueKind::repeatedLoop, "Repeated transcript loop detected: hi"}}};

// Channel count and warnings are set independently, so a case can pair them in ways that don't
// fit, such as an imbalance warning on one channel. Duration and sample rate are fixed and can't
// explain a difference between cases.
TranscriptionImportAudioDiagnostics diagnostics(qint64 channelCount,
                                                QList<TranscriptionImportAudioWarning> warnings) {
    TranscriptionImportAudioDiagnostics result;
    result.durationSeconds = 60.0;
    result.channelCount = channelCount;
    result.sampleRate = 48000.0;
    result.warnings = std::move(warnings);
    return result;
}

// Keeps the order of the recommendations, so comparing ids also checks that the mix stands before
// the left and right channels.
QStringList profileIDs(const QList<TranscriptionReprocessRecommendation>& recommendations) {
    QStringList ids;
    for (const auto& recommendation : recommendations) {
        ids.append(recommendation.id());
    }
    return ids;
}

TEST(TranscriptionReprocessPlannerTests, ChoosesProfilesFromIssuesWarningsAndChannels) {
    // Several causes of one profile don't add up: two loop issues with both silence warnings still
    // give a single mix profile. Six channels with a loop and a silent channel give three
    // profiles, the mix plus left and right, so the further channels get none of their own.
    // Clipping and low volume bring in nothing.
    const struct {
        const char* name;
        TranscriptionQualityReport report;
        TranscriptionImportAudioDiagnostics audio;
        QStringList expectedIDs;
    } cases[] = {
        {"good report, mono, no warnings",
         TranscriptionQualityReport::good(),
         diagnostics(1, {}),
         {}},
        {"a loop on mono audio", loopReport, diagnostics(1, {}), {"forced-vad-no-context"}},
        {"long silence alone",
         TranscriptionQualityReport::good(),
         diagnostics(1, {Warning::longSilenceDetected}),
         {"forced-vad-no-context"}},
        {"low speech coverage alone",
         TranscriptionQualityReport::good(),
         diagnostics(1, {Warning::lowSpeechCoverageDetected}),
         {"forced-vad-no-context"}},
        {"stereo imbalance without loop or silence",
         TranscriptionQualityReport::good(),
         diagnostics(2,
                     {Warning::stereoSourceWillBeMixedToMono, Warning::channelImbalanceDetected}),
         {"left-channel-vad-no-context", "right-channel-vad-no-context"}},
        {"stereo imbalance with long silence: the mix first",
         TranscriptionQualityReport::good(),
         diagnostics(2, {Warning::channelImbalanceDetected, Warning::longSilenceDetected}),
         {"forced-vad-no-context", "left-channel-vad-no-context", "right-channel-vad-no-context"}},
        {"a silent channel of a six-channel source",
         loopReport,
         diagnostics(6, {Warning::silentChannelDetected}),
         {"forced-vad-no-context", "left-channel-vad-no-context", "right-channel-vad-no-context"}},
        {"channel warnings on a one-channel source are ignored",
         TranscriptionQualityReport::good(),
         diagnostics(1, {Warning::silentChannelDetected, Warning::channelImbalanceDetected}),
         {}},
        {"stereo without channel warnings",
         TranscriptionQualityReport::good(),
         diagnostics(2, {Warning::clippingDetected, Warning::lowVolumeDetected}),
         {}},
        {"the state alone triggers nothing",
         TranscriptionQualityReport{TranscriptQualityState::likelyBroken, {}},
         diagnostics(1, {}),
         {}},
        {"other issue kinds trigger nothing",
         TranscriptionQualityReport{TranscriptQualityState::processingFailed,
                                    {{TranscriptionQualityIssueKind::emptyTranscript, "x"},
                                     {TranscriptionQualityIssueKind::incompleteCapture, "y"}}},
         diagnostics(1, {}),
         {}},
        {"two loop issues and both silence warnings give one mix profile",
         TranscriptionQualityReport{TranscriptQualityState::likelyBroken,
                                    {loopReport.issues.first(), loopReport.issues.first()}},
         diagnostics(1, {Warning::longSilenceDetected, Warning::lowSpeechCoverageDetected}),
         {"forced-vad-no-context"}},
    };
    for (const auto& testCase : cases) {
        // No language is passed, so the ids stay free of a code: "forced-vad-no-context" rather
        // than "forced-de-vad-no-context".
        EXPECT_EQ(profileIDs(TranscriptionReprocessPlanner::recommendations(
                      testCase.report, testCase.audio, std::nullopt)),
                  testCase.expectedIDs)
            << testCase.name;
    }
}

TEST(TranscriptionReprocessPlannerTests, WithoutALanguageOffersTheDefaultSpeechAwareProfile) {
    // Five ways of having no language: none given, "auto", "auto" in capitals with white space
    // around it, blank, and separators with nothing between them. Each has to end as no override,
    // not as an empty code.
    for (const std::optional<QString>& language :
         {std::optional<QString>{}, std::optional<QString>{"auto"},
          std::optional<QString>{"  AUTO\n"}, std::optional<QString>{" "},
          std::optional<QString>{"_-"}}) {
        const auto recommendations = TranscriptionReprocessPlanner::recommendations(
            loopReport, diagnostics(1, {}), language);
        // Calling first() needs a list that isn't empty, so the size is settled before it is used.
        ASSERT_EQ(recommendations.size(), 1) << language.value_or("none").toStdString();
        // Without a code the detail text speaks of "the selected language", and the profile's
        // override stays nullopt.
        EXPECT_EQ(recommendations.first(),
                  (TranscriptionReprocessRecommendation{
                      "Try local reprocess",
                      "Reprocess locally using the selected language, speech-aware segmentation, "
                      "reset decoder context, and the current mix. Current transcript and summary "
                      "stay visible until the replacement succeeds.",
                      {"forced-vad-no-context", "Speech-aware, reset context", std::nullopt,
                       TranscriptionAudioChannelSelection::standardMonoMix,
                       TranscriptionSegmentationPolicy::speechAwareVAD,
                       TranscriptionDecoderContextPolicy::resetBetweenSpeechRegions,
                       TranscriptionReprocessBackendPolicy::localOnly}}));
    }
}

TEST(TranscriptionReprocessPlannerTests, ForcesTheNormalisedLanguageOnEveryProfile) {
    // The loop brings in the mix, and the silent channel of a stereo source brings in left and
    // right, so one call yields all three profiles. The region of "de-CH" is dropped: "de" goes
    // into the ids and the override, "DE" into the names and texts.
    const auto recommendations = TranscriptionReprocessPlanner::recommendations(
        loopReport,
        diagnostics(2, {Warning::stereoSourceWillBeMixedToMono, Warning::silentChannelDetected}),
        QStringLiteral("de-CH"));
    // The loop below reads expected by the same index, and that table has three rows, so a larger
    // count has to stop the test first.
    ASSERT_EQ(recommendations.size(), 3);

    const struct {
        const char* id;
        const char* displayName;
        const char* channelPhrase;
        TranscriptionAudioChannelSelection channel;
    } expected[] = {
        {"forced-de-vad-no-context", "Forced DE, VAD, no prior context", "the current mix",
         TranscriptionAudioChannelSelection::standardMonoMix},
        {"left-channel-de-vad-no-context", "Left channel, forced DE, VAD", "the left channel only",
         TranscriptionAudioChannelSelection::left},
        {"right-channel-de-vad-no-context", "Right channel, forced DE, VAD",
         "the right channel only", TranscriptionAudioChannelSelection::right},
    };
    for (qsizetype index = 0; index < recommendations.size(); ++index) {
        const auto& recommendation = recommendations[index];
        const auto& want = expected[index];
        EXPECT_EQ(recommendation.profile.id, want.id);
        EXPECT_EQ(recommendation.profile.displayName, want.displayName);
        EXPECT_EQ(recommendation.profile.languageOverride, "de");
        EXPECT_EQ(recommendation.profile.audioChannelSelection, want.channel);
        // The three texts differ in the channel phrase alone, so it is filled into one template.
        EXPECT_EQ(recommendation.detail,
                  QStringLiteral("Reprocess locally using DE, speech-aware segmentation, reset "
                                 "decoder context, and %1. Current transcript and summary stay "
                                 "visible until the replacement succeeds.")
                      .arg(want.channelPhrase));
    }
}

TEST(TranscriptionReprocessPlannerTests, LanguageCodesKeepTheirFirstPieceInLowerCase) {
    // The first piece between "-" and "_" that isn't empty counts: "--zh__Hant" starts with
    // separators and still gives "zh". Region and script are dropped, spaces around the text are
    // ignored, and "yue" keeps its three letters.
    const struct {
        const char* requested;
        const char* expectedID;
    } cases[] = {
        {"EN_us", "forced-en-vad-no-context"},
        {" pt-BR ", "forced-pt-vad-no-context"},
        {"--zh__Hant", "forced-zh-vad-no-context"},
        {"yue", "forced-yue-vad-no-context"},
    };
    for (const auto& testCase : cases) {
        const auto recommendations = TranscriptionReprocessPlanner::recommendations(
            loopReport, diagnostics(1, {}), QString(testCase.requested));
        ASSERT_EQ(recommendations.size(), 1);
        EXPECT_EQ(recommendations.first().id(), testCase.expectedID) << testCase.requested;
    }
}

} // namespace transcriptionReprocessPlannerTests
} // namespace
} // namespace velmora
