/*
 * Runs WhisperLocalSampleTranscriber on a scripted decoder, which hands out queued answers in
 * order and records each request, so the handling of loops, windows, timeouts and silence is
 * tested without a model. A test queues the answers, runs a transcription to its end through
 * runTask, then compares the payload and the recorded decodes. The loop guard decodes the samples
 * it is given and decodes again if the text loops; the chunked path applies the same treatment
 * window by window and joins the results. The samples matter as well, because their level decides
 * whether a decode happens and whether a prompt goes with it.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalSampleTranscriber.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCoreTests/Engines/Whisper/GeneratedSpeechAudio.h"
#include "VelmoraCoreTests/Engines/Whisper/ScriptedWhisperSampleDecoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <stop_token>
#include <vector>

namespace velmora {
namespace {
namespace whisperLocalEngineDecodingTests {

using namespace std::chrono_literals;
using dantrel::test::runTask;
using test::heard;
using test::heardNothing;
using test::heardWithoutSegments;
using test::RecordedDecode;
using Payload = WhisperLocalTranscriptionPayload;
using Effort = WhisperLocalSampleTranscriber::Effort;

constexpr double sampleRate = 16000.0;

// The analyser calls three copies of a sentence in a row a decoder loop; the
// pruner keeps one copy.
const QString looping =
    QStringLiteral("Go to the store now. Go to the store now. Go to the store now.");
// What is left of the text above after pruning. Three copies shrink to one, so the matching count
// of removed loops is 2.
const QString unlooped = QStringLiteral("Go to the store now.");

QString removedMessage(int count) {
    return QStringLiteral("Removed %1 repeated transcript loops. Review the affected span "
                          "before relying on it.")
        .arg(count);
}

// Reports are compared with their message, so a wrong count fails a test just as a wrong state
// does.
TranscriptionQualityReport reviewAfterRemoving(int count) {
    return {TranscriptQualityState::reviewRecommended,
            {{TranscriptionQualityIssueKind::repeatedLoop, removedMessage(count)}}};
}

// Gives the case of a WhisperError thrown by the body, or nullopt when the body finishes. Other
// exceptions, such as CancellationError, pass through and fail the test instead of being mistaken
// for success.
template <typename Body>
std::optional<WhisperError::Case> whisperErrorOf(Body body) {
    try {
        body();
    } catch (const WhisperError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

// Holds one recording, one scripted decoder and one stop source for the transcriber under test.
// GoogleTest builds a new fixture for each test, so neither queued answers nor a requested stop
// carry over. Tests that loop over cases make their own decoder for the same reason.
class WhisperLocalEngineDecodingTest : public testing::Test {
protected:
    // The last argument, 4.0, is the timeout multiplier: the audio's length in seconds is
    // multiplied by it, and the result is raised to 30 s if it is shorter.
    Payload loopGuarded(const WhisperAdvancedParams& advanced = {}) {
        return runTask(transcriber_.transcribeWithLoopGuard(samples_, sampleRate,
                                                            QStringLiteral("en"), advanced, 4.0));
    }

    Payload chunked(std::vector<WhisperChunkPlan> plan = threeWindows()) {
        return runTask(transcriber_.transcribeChunked(samples_, sampleRate, std::nullopt, {}, 4.0,
                                                      std::move(plan)));
    }

    // Three one-second windows side by side.
    static std::vector<WhisperChunkPlan> threeWindows() {
        // Each pair is a first sample and a sample count, not a start and an end: {16000, 16000}
        // covers the second from 1 s to 2 s.
        return {{0, 16000}, {16000, 16000}, {32000, 16000}};
    }

    // Gives the position of a decoded window within the recording. The subtraction is meaningful
    // only because the decoder is handed a view into samples_; with a copy, the two pointers would
    // belong to different arrays.
    qint64 offsetOf(const RecordedDecode& decode) const {
        return decode.samples.data() - samples_.data();
    }

    // Three seconds of half-second sounds and pauses, as syllables come.
    std::vector<float> samples_ =
        test::toneBursts(48000, {{0, 8000}, {16000, 24000}, {32000, 40000}}, sampleRate, 0.1F);
    test::ScriptedWhisperSampleDecoder decoder_;
    std::stop_source stop_;
    // Declared last because its initialiser uses decoder_ and stop_, and members are built in the
    // order of their declaration.
    WhisperLocalSampleTranscriber transcriber_{decoder_, stop_.get_token()};
};

TEST_F(WhisperLocalEngineDecodingTest, EffortFollowsTheUsersBeamsElseTheModelsProfile) {
    struct Case {
        const char* name;
        std::int32_t beamSize;
        QString modelID;
        Effort expected;
    };
    // The expected pair is the beam size and the timeout multiplier. A positive user setting is
    // kept and gets 8.0, whatever the model. Without one, the medium and large-v3 models are
    // raised to five beams with 8.0, while the others keep the setting as it came, so -1 stays -1,
    // with 4.0.
    const Case cases[] = {
        {"user's beams on a fast model", 3, "ggml-tiny", {3, 8.0}},
        {"user's beams win over the automatic five", 2, "ggml-large-v3", {2, 8.0}},
        {"accurate profile, greedy setting", 0, "ggml-medium", {5, 8.0}},
        {"max profile, unset beams", -1, "ggml-large-v3", {5, 8.0}},
        {"balanced profile stays greedy", 0, "ggml-small", {0, 4.0}},
        {"unknown model stays greedy", -1, "ggml-custom", {-1, 4.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WhisperAdvancedParams settings;
        settings.beamSize = c.beamSize;
        EXPECT_EQ(WhisperLocalSampleTranscriber::effort(settings, c.modelID), c.expected);
    }
}

TEST_F(WhisperLocalEngineDecodingTest, CleanOutputIsDecodedOnceAndTrimmed) {
    decoder_.thenReturn(heard(QStringLiteral("  Hello there.\n"), QStringLiteral("de"), 0.2, 2.5));
    WhisperAdvancedParams advanced;
    // Above zero but below the 0.4 that a retry uses, so the check of the recorded settings shows
    // that a clean first decode is not warmed up.
    advanced.temperature = 0.2F;

    const Payload payload = loopGuarded(advanced);

    // Only the joined text is trimmed; the segment keeps its spaces and line break as decoded.
    EXPECT_EQ(payload, (Payload{QStringLiteral("Hello there."),
                                QStringLiteral("de"),
                                TranscriptionQualityReport::good(),
                                {{0.2, 2.5, QStringLiteral("  Hello there.\n")}}}));
    ASSERT_EQ(decoder_.decodes().size(), 1U);
    const RecordedDecode& decode = decoder_.decodes()[0];
    EXPECT_EQ(decode.samples.size(), samples_.size());
    EXPECT_EQ(decode.language, QStringLiteral("en"));
    EXPECT_EQ(decode.advanced, advanced);
    // 4 × 3 s is under the floor of 30 s.
    EXPECT_EQ(decode.timeout, 30s);
}

TEST_F(WhisperLocalEngineDecodingTest, ALoopIsDecodedOnceMoreHotterAndWithoutContext) {
    struct Case {
        const char* name;
        float temperature;
        float retryTemperature;
    };
    // The retry takes the higher of 0.4 and the user's temperature: 0.0 becomes 0.4, while 0.7 is
    // not lowered.
    const Case cases[] = {
        {"cold decode warms to 0.4", 0.0F, 0.4F},
        {"0.4 stays", 0.4F, 0.4F},
        {"a hotter setting stays", 0.7F, 0.7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedWhisperSampleDecoder decoder;
        decoder.thenReturn(heard(looping, QStringLiteral("fr")))
            .thenReturn(
                heard(QStringLiteral(" Go to the store now, then home."), std::nullopt, 0.5, 2.0));
        WhisperLocalSampleTranscriber transcriber(decoder, {});
        WhisperAdvancedParams advanced;
        advanced.temperature = c.temperature;
        // Beams and prompt are set so that a retry that lost them would differ from the expected
        // settings below.
        advanced.beamSize = 3;
        advanced.initialPrompt = QStringLiteral("Dantrel");

        const Payload payload = runTask(transcriber.transcribeWithLoopGuard(
            samples_, sampleRate, QStringLiteral("en"), advanced, 8.0));

        // The retry replaces the first output; its missing language is
        // taken from the first.
        EXPECT_EQ(payload,
                  (Payload{QStringLiteral("Go to the store now, then home."),
                           QStringLiteral("fr"),
                           TranscriptionQualityReport::good(),
                           {{0.5, 2.0, QStringLiteral(" Go to the store now, then home.")}}}));
        ASSERT_EQ(decoder.decodes().size(), 2U);
        // The retry may differ from the first decode in two settings only, the temperature and the
        // context flag. Everything else is copied from the user's settings.
        WhisperAdvancedParams retry = advanced;
        retry.temperature = c.retryTemperature;
        retry.noContext = true;
        EXPECT_EQ(decoder.decodes()[1].advanced, retry);
        // Equal addresses show that the retry reads the same audio again, from its beginning and
        // not from a copy.
        EXPECT_EQ(decoder.decodes()[1].samples.data(), decoder.decodes()[0].samples.data());
        EXPECT_EQ(decoder.decodes()[1].samples.size(), samples_.size());
        EXPECT_EQ(decoder.decodes()[1].timeout, decoder.decodes()[0].timeout);
        // Even with the larger multiplier, 8 × 3 s = 24 s stays under the floor of 30 s.
        EXPECT_EQ(decoder.decodes()[1].timeout, 30s);
    }
}

TEST_F(WhisperLocalEngineDecodingTest, ALoopThatComesBackIsPrunedAndReportedWithoutAThirdDecode) {
    // The two answers differ in language so that the check below can tell them apart: the retry's
    // "de" wins over "en", which would be used only if the retry had none.
    decoder_.thenReturn(heard(looping, QStringLiteral("en")))
        .thenReturn(heard(looping, QStringLiteral("de")));

    const Payload payload = loopGuarded();

    EXPECT_EQ(decoder_.decodes().size(), 2U);
    EXPECT_EQ(payload.text, unlooped);
    EXPECT_EQ(payload.detectedLanguage, QStringLiteral("de"));
    // The count covers the retry's text alone. Its three copies lose two; the copies in the
    // discarded first decode are not added.
    EXPECT_EQ(payload.qualityReport, reviewAfterRemoving(2));
    // Segments stay as decoded.
    EXPECT_EQ(payload.segments, (QList<TranscriptionSegment>{{0.0, 1.0, looping}}));
}

TEST_F(WhisperLocalEngineDecodingTest, ReportAfterPruningWeighsThePruningAndBothAnalyses) {
    const TranscriptionQualityReport good = TranscriptionQualityReport::good();
    const TranscriptionQualityReport review = {
        TranscriptQualityState::reviewRecommended,
        {{TranscriptionQualityIssueKind::repeatedLoop, QStringLiteral("earlier review")}}};
    const TranscriptionQualityReport broken = {
        TranscriptQualityState::likelyBroken,
        {{TranscriptionQualityIssueKind::repeatedLoop, QStringLiteral("still looping")}}};
    const TranscriptionLoopPruningResult pruned{QStringLiteral("text"), true, 2};
    const TranscriptionLoopPruningResult untouched{QStringLiteral("text"), false, 0};

    struct Case {
        const char* name;
        TranscriptionLoopPruningResult pruning;
        TranscriptionQualityReport chunk;
        TranscriptionQualityReport final;
        TranscriptionQualityReport expected;
    };
    // When loops were pruned, the report names the removal unless the final analysis says
    // likelyBroken, which then wins. When nothing was pruned, a chunk report that is not good
    // wins, even over a worse final one, as in the fourth row; the final report counts only after
    // a good chunk.
    const Case cases[] = {
        {"pruned, final good", pruned, broken, good, reviewAfterRemoving(2)},
        {"pruned, final under review", pruned, good, review, reviewAfterRemoving(2)},
        {"pruned, final worse", pruned, good, broken, broken},
        {"nothing pruned, troubled chunk", untouched, review, broken, review},
        {"nothing pruned, good chunk", untouched, good, broken, broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WhisperLocalEngine::qualityReportAfterLoopPruning(c.pruning, c.chunk, c.final),
                  c.expected);
    }
}

TEST_F(WhisperLocalEngineDecodingTest, ATimedOutWindowIsSkippedAndTheOthersShiftedAndJoined) {
    // The stop source is not triggered here, so the aborted case stands for a window that ran out
    // of time, and the transcriber goes on to the next one.
    decoder_.thenReturn(heard(QStringLiteral(" One."), std::nullopt, 0.1, 0.9))
        .thenThrow(WhisperError(WhisperError::Case::aborted))
        .thenReturn(heard(QStringLiteral(" Three."), QStringLiteral("en"), 0.2, 0.8));

    const Payload payload = chunked();

    // Segment times are relative to their window and must be moved by its start. The third window
    // begins at 32000 / 16000 = 2 s, so 0.2 to 0.8 becomes 2.2 to 2.8; the first window's times
    // stay as they are.
    EXPECT_EQ(payload, (Payload{QStringLiteral("One. Three."),
                                QStringLiteral("en"),
                                TranscriptionQualityReport::good(),
                                {{0.1, 0.9, QStringLiteral(" One.")},
                                 {2.2, 2.8, QStringLiteral(" Three.")}}}));
    ASSERT_EQ(decoder_.decodes().size(), 3U);
    // The skipped window is in the record too: it was tried once, at its own offset, and not
    // repeated. Each window has its own time limit, here the 30 s floor, since 4 × 1 s is below
    // it.
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(offsetOf(decoder_.decodes()[index]), static_cast<qint64>(index) * 16000);
        EXPECT_EQ(decoder_.decodes()[index].samples.size(), 16000U);
        EXPECT_EQ(decoder_.decodes()[index].timeout, 30s);
    }
}

TEST_F(WhisperLocalEngineDecodingTest, NothingHeardIsAnAbortOnlyWhenAWindowTimedOut) {
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which does not fit a decoder step.
    const auto timedOut = [](const RecordedDecode&) -> test::DecodeOutput {
        throw WhisperError(WhisperError::Case::aborted);
    };
    const auto silent = [](const RecordedDecode&) {
        return heardNothing();
    };
    struct Case {
        const char* name;
        std::vector<test::ScriptedWhisperSampleDecoder::Step> windows;
        std::optional<WhisperError::Case> expected;
    };
    // Silence alone is a valid, empty result. One timeout among silent windows is enough for an
    // error, since speech may have been lost in it; the test before shows that a timeout is
    // tolerated once another window has text.
    const Case cases[] = {
        {"every window timed out", {timedOut, timedOut, timedOut}, WhisperError::Case::aborted},
        {"silence around a timeout", {silent, timedOut, silent}, WhisperError::Case::aborted},
        {"silence only", {silent, silent, silent}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedWhisperSampleDecoder decoder;
        for (const auto& window : c.windows) {
            decoder.then(window);
        }
        WhisperLocalSampleTranscriber transcriber(decoder, {});
        std::optional<Payload> payload;
        // The payload is assigned only when the transcription returns, so it stays empty in the
        // rows that expect an error and the text check below is skipped for them.
        EXPECT_EQ(whisperErrorOf([&] {
                      payload = runTask(transcriber.transcribeChunked(samples_, sampleRate, {}, {},
                                                                      4.0, threeWindows()));
                  }),
                  c.expected);
        // All three windows are tried even when the first times out, so the error is decided after
        // the last one.
        EXPECT_EQ(decoder.decodes().size(), 3U);
        if (payload) {
            // Qt treats null and empty strings as equal, so this asks for no text and not for a
            // null string.
            EXPECT_EQ(payload->text, QString());
        }
    }
}

TEST_F(WhisperLocalEngineDecodingTest, ASilentWindowDoesNotSpeakForTheQualityOfTheOthers) {
    // The silent windows stand on both sides of the spoken one, so neither a rule that takes the
    // first report nor one that takes the last could pass by luck.
    decoder_.thenReturn(heardNothing())
        .thenReturn(heard(QStringLiteral(" Fine words here.")))
        .thenReturn(heardNothing());

    const Payload payload = chunked();

    EXPECT_EQ(payload.text, QStringLiteral("Fine words here."));
    EXPECT_EQ(payload.qualityReport, TranscriptionQualityReport::good());
}

TEST_F(WhisperLocalEngineDecodingTest, TheFirstLanguageAndTheFirstTroubledWindowDecide) {
    // Four copies here against three in the other loop, so the removal counts are 3 and 2 and the
    // report shows which window it came from.
    const QString otherLoop =
        QStringLiteral("Turn left at the bridge. Turn left at the bridge. Turn left at the "
                       "bridge. Turn left at the bridge.");
    // Without segments the windows' pruned texts are joined.
    decoder_.thenReturn(heardWithoutSegments(QStringLiteral("We start here.")))
        .thenReturn(heardWithoutSegments(looping, QStringLiteral("de")))
        .thenReturn(heardWithoutSegments(looping))
        .thenReturn(heardWithoutSegments(otherLoop, QStringLiteral("fr")))
        .thenReturn(heardWithoutSegments(otherLoop));

    const Payload payload = chunked();

    // Three windows take five decodes: the clean one is decoded once and each looping one twice.
    EXPECT_EQ(decoder_.decodes().size(), 5U);
    EXPECT_EQ(payload.text,
              QStringLiteral("We start here. Go to the store now. Turn left at the bridge."));
    // The first window names no language, so the second one decides. Its retry names none either
    // and falls back to the "de" of its first decode; the later "fr" is ignored.
    EXPECT_EQ(payload.detectedLanguage, QStringLiteral("de"));
    // The count is the 2 of the second window, neither the third window's 3 nor the sum of 5.
    EXPECT_EQ(payload.qualityReport, reviewAfterRemoving(2));
    EXPECT_TRUE(payload.segments.isEmpty());
}

TEST_F(WhisperLocalEngineDecodingTest, WindowTextsWithoutSegmentsMergeAtTheirCommonWords) {
    decoder_
        .thenReturn(heardWithoutSegments(QStringLiteral("we will meet at the station tomorrow")))
        .thenReturn(heardWithoutSegments(QStringLiteral("the station tomorrow at noon")));

    // These windows cover 0 to 2 s and 1 to 3 s, so the middle second is decoded twice. "the
    // station tomorrow" ends the first text and starts the second, and must appear once in the
    // joined text.
    const Payload payload = chunked({{0, 32000}, {16000, 32000}});

    EXPECT_EQ(payload.text, QStringLiteral("we will meet at the station tomorrow at noon"));
}

TEST_F(WhisperLocalEngineDecodingTest, AFailedWindowEndsTheWholeDecode) {
    decoder_.thenReturn(heard(QStringLiteral(" One.")))
        .thenThrow(WhisperError(WhisperError::Case::transcriptionFailed));

    // Unlike a timeout, a failed decode is not skipped. The error reaches the caller, the text of
    // the first window is dropped, and the third window is not tried.
    EXPECT_EQ(whisperErrorOf([&] { chunked(); }), WhisperError::Case::transcriptionFailed);
    EXPECT_EQ(decoder_.decodes().size(), 2U);
}

TEST_F(WhisperLocalEngineDecodingTest, CancellingStopsBeforeTheNextWindow) {
    // The stop is requested during the first decode, which still returns normally. The
    // cancellation is thus noticed between windows and reported as a CancellationError, although
    // text had already been heard.
    decoder_.then([this](const RecordedDecode&) {
        stop_.request_stop();
        return heard(QStringLiteral(" One."));
    });

    EXPECT_THROW(chunked(), CancellationError);
    EXPECT_EQ(decoder_.decodes().size(), 1U);
}

TEST_F(WhisperLocalEngineDecodingTest, ASpeechAwareProfileOverSilenceDecodesNothing) {
    TranscriptionReprocessProfile profile;
    profile.segmentationPolicy = TranscriptionSegmentationPolicy::speechAwareVAD;
    // Five seconds of zeros. No answer is queued, since the speech-aware path should find nothing
    // worth decoding and return an empty payload, not an error.
    const std::vector<float> silence(80000, 0.0F);

    const Payload payload = runTask(transcriber_.transcribeSamples(
        silence, sampleRate, std::nullopt, {}, profile, QStringLiteral("ggml-small")));

    EXPECT_TRUE(decoder_.decodes().empty());
    EXPECT_EQ(payload.text, QString());
}

// What the decoder heard in one segment, with its own no-speech signals.
WhisperContext::TimestampedSegment segment(double start, const char* text, float noSpeech,
                                           float logProbability) {
    return {start, start + 1.0, QString::fromUtf8(text), noSpeech, logProbability};
}

TEST_F(WhisperLocalEngineDecodingTest, SegmentsTheDecoderDoubtsAreLeftOutAndSilenceIsNotDecoded) {
    // Three seconds of one sound, and the same sound switched on and off
    // like syllables.
    const std::vector<float> steady(48000, 0.1F);
    const std::vector<float> syllables =
        test::toneBursts(48000, {{0, 4800}, {9600, 14400}, {24000, 28800}, {40000, 44800}});
    struct Case {
        const char* name;
        std::vector<float> samples;
        std::vector<WhisperContext::TimestampedSegment> segments;
        QString text; // what is left; the decode is skipped when the list is empty
    };
    // In ordinary sound a segment is left out only if its no-speech probability is above 0.6 and
    // its log probability is below -1.0. So 0.65 with -0.83 stays, 0.9 with -1.4 goes, and the
    // exact limits stay. In a steady sound a doubted first segment is enough to discard
    // everything: 0.92 there also removes the later segment, whose own values are 0.0 and -0.01.
    const Case cases[] = {
        {"a confident decode stays",
         syllables,
         {segment(0, " Send it.", 0.02F, -0.2F)},
         QStringLiteral("Send it.")},
        {"doubted window, confident words: kept, as whisper.cpp keeps them",
         syllables,
         {segment(0, " Send that water.", 0.65F, -0.83F)},
         QStringLiteral("Send that water.")},
        {"doubted window and guessed words: left out",
         syllables,
         {segment(0, " Thank you.", 0.9F, -1.4F), segment(1, " Send it.", 0.9F, -0.1F)},
         QStringLiteral("Send it.")},
        {"at both thresholds: kept",
         syllables,
         {segment(0, " Send it.", 0.6F, -1.0F)},
         QStringLiteral("Send it.")},
        {"steady sound, doubted first window: nothing, even words carried on with certainty",
         steady,
         {segment(0, " The next one.", 0.92F, -0.8F), segment(30, " The next one.", 0.0F, -0.01F)},
         QString()},
        {"steady sound the decoder is sure of: kept",
         steady,
         {segment(0, " Send it.", 0.1F, -0.3F)},
         QStringLiteral("Send it.")},
        {"silence: not decoded", std::vector<float>(48000, 0.0002F), {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ScriptedWhisperSampleDecoder decoder;
        QString joined;
        for (const auto& heardSegment : c.segments) {
            joined += heardSegment.text;
        }
        // The text is built from the same segments, so text and segments agree before the filter
        // runs. In the silent row this answer stays unused.
        decoder.thenReturn({joined.trimmed(), c.segments, QStringLiteral("en")});
        WhisperLocalSampleTranscriber transcriber(decoder, stop_.get_token());

        const Payload payload = runTask(transcriber.transcribeWithLoopGuard(
            c.samples, sampleRate, QStringLiteral("en"), {}, 4.0));

        EXPECT_EQ(payload.text, c.text);
        // The count of one also shows that leaving segments out does not trigger another decode.
        EXPECT_EQ(decoder.decodes().size(), c.segments.empty() ? 0U : 1U);
        // The segments must be filtered along with the text. Where the expected text is empty, a
        // segment with words left in the list fails this check.
        for (const TranscriptionSegment& kept : payload.segments) {
            EXPECT_TRUE(c.text.contains(kept.text.trimmed())) << kept.text.toStdString();
        }
    }

    // A prompt is left out of a steady sound's decode, kept for syllables.
    WhisperAdvancedParams prompted;
    prompted.initialPrompt = QStringLiteral("Kubernetes, Dantrel");
    // The optional is spelled out in the first pair because both pairs need the same type to form
    // one list. An empty expected prompt means that the steady sound's decode must get none,
    // although the user's settings have one.
    for (const auto& [samples, prompt] : {std::pair{steady, std::optional<QString>()},
                                          std::pair{syllables, prompted.initialPrompt}}) {
        test::ScriptedWhisperSampleDecoder decoder;
        decoder.thenReturn(heard(QStringLiteral(" Send it.")));
        WhisperLocalSampleTranscriber transcriber(decoder, stop_.get_token());
        runTask(transcriber.transcribeWithLoopGuard(samples, sampleRate, QStringLiteral("en"),
                                                    prompted, 4.0));
        ASSERT_EQ(decoder.decodes().size(), 1U);
        EXPECT_EQ(decoder.decodes()[0].advanced.initialPrompt, prompt);
    }
}

// Silence and steadiness are separate answers: a loud hum is steady without being silent, while
// speech is neither, since its syllables rise above the pauses between them.
TEST(WhisperTakeLevelTest, SpeechRisesAboveItsFloorSilenceAndSteadySoundsDoNot) {
    const std::vector<float> syllables =
        test::toneBursts(48000, {{0, 4800}, {9600, 14400}, {24000, 28800}}, sampleRate, 0.01F);
    struct Case {
        const char* name;
        std::vector<float> samples;
        bool silent;
        bool steady;
    };
    // The levels follow from the mean power. A square wave of 0.0002 has 0.0002² = 4e-8, about -74
    // dBFS; a tone of 0.01 has 0.01² / 2 = 5e-5, about -43 dBFS. The last row is loud, but 100
    // samples do not fill a frame, so there is nothing to measure and it counts as silent and
    // steady.
    const Case cases[] = {
        {"digital silence", std::vector<float>(48000, 0.0F), true, true},
        {"a microphone's floor at -74 dBFS", test::squareWave(48000, 0.0002F), true, true},
        {"a loud hum", test::toneBursts(48000, {{0, 48000}}, sampleRate, 0.3F), false, true},
        {"quiet syllables at -43 dBFS", syllables, false, false},
        {"shorter than one frame", std::vector<float>(100, 0.5F), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WhisperTakeLevel level = WhisperTakeLevel::measure(c.samples, sampleRate);
        EXPECT_EQ(level.isSilent(), c.silent);
        EXPECT_EQ(level.isSteady(), c.steady);
    }
    // A tone of amplitude 0.3 holds a power of 0.045: -13.5 dBFS.
    const WhisperTakeLevel hum = WhisperTakeLevel::measure(
        test::toneBursts(48000, {{0, 48000}}, sampleRate, 0.3F), sampleRate);
    EXPECT_NEAR(hum.loudestDecibels, 10 * std::log10(0.045), 0.1);
    // A tone without pauses has no quieter frames, so its floor lies at its loudest level; that
    // missing distance is what makes it steady.
    EXPECT_NEAR(hum.floorDecibels, hum.loudestDecibels, 0.1);
}

} // namespace whisperLocalEngineDecodingTests
} // namespace
} // namespace velmora
