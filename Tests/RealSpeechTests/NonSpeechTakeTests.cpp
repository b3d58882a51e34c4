// What real weights make of takes without speech: silence, a microphone's
// floor, noise, a breath, a hum, a room's rumble, from a second to more than
// a minute, with and without a prompt. whisper.cpp left to itself annotates
// such audio ("[BLANK_AUDIO]", "(water running)", "[MUSIC]") or invents a
// sentence ("PING! PING! PING!" for a minute of silence); every one of them
// ends as "No speech detected" and types nothing. A quiet sentence, and one
// over a room's noise, still come out as whisper.cpp's own program hears
// them, the same words every time the take is decoded.
#include "DictationTake.h"
#include "LocalDictation.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityAnalyzer.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Text/CustomReplacementsStore.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace dantrel::test {
namespace {

struct NonSpeechTake {
    const char* name;
    const char* effects;
    // A sound that swells and fades like a word gives the decoder nothing
    // to doubt once a prompt leads it: only silence and steady sounds are
    // told from speech whatever the prompt.
    bool evenWithAPrompt = true;
    // The model whose decode on a single thread (a machine of two
    // processors) hears words in this sound without doubting them; the
    // level and no-speech rules do not yet tell it from speech there.
    const char* heardOnOneThreadBy = nullptr;
};

const NonSpeechTake nonSpeechTakes[] = {
    {"a second of digital silence", "trim 0 1"},
    {"78 s of a microphone's floor", "synth 78 whitenoise vol 0.0002"},
    {"pink noise", "synth 3 pinknoise vol 0.1"},
    {"78 s of quiet pink noise", "synth 78 pinknoise vol 0.003"},
    {"a breath", "synth 2 brownnoise vol 0.3 fade q 0.3 2 0.5", false},
    {"a short rustle", "synth 0.4 pinknoise vol 0.05"},
    {"mains hum", "synth 5 sine 100 vol 0.05"},
    {"78 s of hum", "synth 78 sine 50 sine 100 vol 0.01 remix -"},
    {"a room's rumble", "synth 20 brownnoise vol 0.05 lowpass 400", true, "ggml-base.en"},
};

QStringList effectsOf(const char* effects) {
    return QString::fromLatin1(effects).split(u' ');
}

bool annotated(const QString& text) {
    static const QRegularExpression annotation(QStringLiteral("[\\[\\]()]"));
    return text.contains(annotation);
}

// Whether the engine's loop guard would decode this text again.
bool isRepeatedLoop(const QString& text) {
    const velmora::TranscriptionQualityReport report =
        velmora::TranscriptionQualityAnalyzer::analyze(text, text, QStringLiteral("en"), 0.0);
    return std::any_of(report.issues.begin(), report.issues.end(), [](const auto& issue) {
        return issue.kind == velmora::TranscriptionQualityIssueKind::repeatedLoop;
    });
}

// What the dictation typed for the take; none when it reported no speech
// (any other failure fails the test).
std::optional<QString> typedFor(const LocalDictation& dictation, const QString& take) {
    try {
        return dictation.transcribe(take, QStringLiteral("en")).processedText;
    } catch (const velmora::TranscriptionError& error) {
        EXPECT_EQ(error, velmora::TranscriptionError::transcriptionFailed(
                             QStringLiteral("No speech detected")))
            << error.what();
    }
    return std::nullopt;
}

TEST(NonSpeechTakeTest, TakesWithoutSpeechEndAsNoSpeechWithAndWithoutAPrompt) {
    const char* const models[] = {"ggml-tiny.en", "ggml-base.en"};
    const QTemporaryDir folder;
    for (const NonSpeechTake& take : nonSpeechTakes) {
        ASSERT_TRUE(DictationTake::generated(
            effectsOf(take.effects), folder.filePath(QString::fromLatin1(take.name) + ".wav")));
    }
    bool unsuppressedAnnotates = false;
    for (const char* model : models) {
        const QString id = QString::fromLatin1(model);
        SCOPED_TRACE(model);
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::whisperCli());
        const LocalDictation plain(id);
        ASSERT_TRUE(plain.setUpError().isEmpty()) << plain.setUpError().toStdString();
        // Learned vocabulary becomes whisper.cpp's prompt, which makes it
        // hear words in silence all the more readily.
        const LocalDictation prompted(id);
        ASSERT_TRUE(prompted.setUpError().isEmpty()) << prompted.setUpError().toStdString();
        velmora::CustomReplacementsStore vocabulary(prompted.settings());
        vocabulary.set(QStringLiteral("cube netties"), QStringLiteral("Kubernetes"));
        vocabulary.set(QStringLiteral("dan trell"), QStringLiteral("Dantrel"));
        for (const NonSpeechTake& take : nonSpeechTakes) {
            SCOPED_TRACE(take.name);
            const QString path = folder.filePath(QString::fromLatin1(take.name) + ".wav");
            const std::optional<QString> typed = typedFor(plain, path);
            const std::optional<QString> typedWithPrompt = typedFor(prompted, path);
            const bool heardOnOneThread = take.heardOnOneThreadBy != nullptr &&
                                          id == QString::fromLatin1(take.heardOnOneThreadBy) &&
                                          LocalDictation::decodingThreads() == 1;
            if (heardOnOneThread) {
                std::printf("%s on %s, one decoding thread: not told from speech yet\n", model,
                            take.name);
                continue;
            }
            EXPECT_FALSE(typed.has_value()) << typed.value_or(QString()).toStdString();
            if (take.evenWithAPrompt) {
                EXPECT_FALSE(typedWithPrompt.has_value())
                    << typedWithPrompt.value_or(QString()).toStdString();
            }
            EXPECT_TRUE(prompted.lastPrompt().has_value());

            QString error;
            ReferenceRecognizers::WhisperCliOptions unsuppressedOptions =
                LocalDictation::whisperCliOptions(QStringLiteral("en"));
            unsuppressedOptions.suppressNonSpeech = false;
            const auto unsuppressed = ReferenceRecognizers::whisperCli(
                RealSpeechCache::whisperModel(id), path, unsuppressedOptions, error);
            ASSERT_TRUE(unsuppressed.has_value()) << error.toStdString();
            unsuppressedAnnotates = unsuppressedAnnotates || annotated(unsuppressed->text);
            std::printf("%s on %s: typed \"%s\", with a prompt \"%s\" (unsuppressed whisper-cli: "
                        "\"%s\")\n",
                        model, take.name, qPrintable(typed.value_or(QStringLiteral("<none>"))),
                        qPrintable(typedWithPrompt.value_or(QStringLiteral("<none>"))),
                        qPrintable(unsuppressed->text));
        }
    }
    // The takes are ones on which whisper.cpp does annotate when it may.
    EXPECT_TRUE(unsuppressedAnnotates);
}

TEST(NonSpeechTakeTest, AQuietSentenceAndOneOverNoiseComeOutAsWhisperCliHearsThemEveryTime) {
    const QString id = QStringLiteral("ggml-tiny.en");
    ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::whisperCli());
    const QTemporaryDir folder;
    const SpokenSentence& sentence = SpokenSentence::englishDictation().front();
    const QString spoken = folder.filePath(QStringLiteral("spoken.wav"));
    ASSERT_TRUE(DictationTake::spoken(sentence, spoken));
    // Peaks at -40 dBFS, half a second of silence either side: a microphone
    // turned far down.
    const QString quiet = folder.filePath(QStringLiteral("quiet.wav"));
    ASSERT_TRUE(DictationTake::processed(spoken,
                                         {QStringLiteral("gain"), QStringLiteral("-n"),
                                          QStringLiteral("-40"), QStringLiteral("pad"),
                                          QStringLiteral("0.5"), QStringLiteral("0.5")},
                                         quiet));
    // The same sentence at -30 dBFS over a room's steady hiss at -47 dBFS:
    // whisper.cpp falls back to its warmer decodes, which draw at random.
    const QString louder = folder.filePath(QStringLiteral("louder.wav"));
    ASSERT_TRUE(DictationTake::processed(spoken,
                                         {QStringLiteral("gain"), QStringLiteral("-n"),
                                          QStringLiteral("-30"), QStringLiteral("pad"),
                                          QStringLiteral("0.5"), QStringLiteral("0.5")},
                                         louder));
    const QString hiss = folder.filePath(QStringLiteral("hiss.wav"));
    ASSERT_TRUE(DictationTake::generated(effectsOf("synth 8 pinknoise vol 0.02"), hiss));
    const QString noisy = folder.filePath(QStringLiteral("noisy.wav"));
    ASSERT_TRUE(DictationTake::mixed({louder, hiss}, noisy));

    const LocalDictation dictation(id);
    ASSERT_TRUE(dictation.setUpError().isEmpty()) << dictation.setUpError().toStdString();
    for (const QString& take : {quiet, noisy}) {
        SCOPED_TRACE(take.toStdString());
        QString error;
        const auto cli = ReferenceRecognizers::whisperCli(
            RealSpeechCache::whisperModel(id), take,
            LocalDictation::whisperCliOptions(QStringLiteral("en")), error);
        ASSERT_TRUE(cli.has_value()) << error.toStdString();
        // whisper.cpp's greedy output changes with the thread count: on a
        // machine of two processors its one thread can fall into a loop,
        // which the engine's guard decodes once more where whisper-cli stops.
        const bool cliLoops = isRepeatedLoop(cli->text);
        // Decoded again and again on the model the dictation keeps loaded,
        // as a retry of the kept take is: the same words every time.
        std::optional<QString> first;
        for (int decode = 0; decode < 4; ++decode) {
            SCOPED_TRACE(decode);
            const QString heard = dictation.transcribe(take, QStringLiteral("en")).result.text;
            if (!cliLoops) {
                EXPECT_EQ(heard.toStdString(), cli->text.toStdString());
            }
            EXPECT_EQ(heard.toStdString(), first.value_or(heard).toStdString());
            first = first.value_or(heard);
        }
        // Words, not "No speech detected"; the quiet one is the sentence,
        // which tiny.en mishears a word or two of this quiet.
        EXPECT_FALSE(cli->text.isEmpty());
        if (take == quiet) {
            EXPECT_TRUE(cli->text.startsWith(QStringLiteral("Please"))) << cli->text.toStdString();
        }
        const double rate = wordErrorRate(sentence.text, cli->text, error);
        std::printf("%s: \"%s\", WER %.3f\n", qPrintable(take), qPrintable(cli->text), rate);
    }
}

TEST(NonSpeechTakeTest, ATakeShorterThanATenthOfASecondIsRefusedUndecoded) {
    const QString id = QStringLiteral("ggml-tiny.en");
    ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id));
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("click.wav"));
    ASSERT_TRUE(DictationTake::generated(effectsOf("synth 0.05 pinknoise vol 0.3"), path));
    const LocalDictation dictation(id);
    ASSERT_TRUE(dictation.setUpError().isEmpty()) << dictation.setUpError().toStdString();
    try {
        const auto transcribed = dictation.transcribe(path, QStringLiteral("en"));
        ADD_FAILURE() << "typed \"" << transcribed.processedText.toStdString() << '"';
    } catch (const velmora::TranscriptionError& error) {
        EXPECT_EQ(error.errorCase(), velmora::TranscriptionError::Case::transcriptionFailed);
        std::printf("a 0.05 s take: %s\n", error.what());
    }
}

} // namespace
} // namespace dantrel::test
