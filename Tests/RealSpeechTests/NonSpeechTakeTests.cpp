// What real weights make of takes without speech: silence, noise, a breath,
// a hum and a take too short to hear. whisper.cpp left to itself annotates
// such audio ("[BLANK_AUDIO]", "(water running)", "[MUSIC]"); the dictation
// suppresses those tokens, so nothing but whisper.cpp's own suppressed
// output may come out, and a take below the shortest length is refused
// before it is decoded.
#include "DictationTake.h"
#include "LocalDictation.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalEngine.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace dantrel::test {
namespace {

struct NonSpeechTake {
    const char* name;
    const char* effects;
};

const NonSpeechTake nonSpeechTakes[] = {
    {"digital silence", "trim 0 3"},
    {"pink noise", "synth 3 pinknoise vol 0.1"},
    {"a breath", "synth 2 brownnoise vol 0.3 fade q 0.3 2 0.5"},
    {"a short rustle", "synth 0.4 pinknoise vol 0.05"},
    {"mains hum", "synth 5 sine 100 vol 0.05"},
};

QStringList effectsOf(const char* effects) {
    return QString::fromLatin1(effects).split(u' ');
}

bool annotated(const QString& text) {
    static const QRegularExpression annotation(QStringLiteral("[\\[\\]()]"));
    return text.contains(annotation);
}

TEST(NonSpeechTakeTest, NoSpeechComesOutAsWhisperCppsSuppressedOutputWithoutAnnotations) {
    const char* const models[] = {"ggml-tiny.en", "ggml-base.en"};
    const QTemporaryDir folder;
    bool unsuppressedAnnotates = false;
    for (const char* model : models) {
        const QString id = QString::fromLatin1(model);
        SCOPED_TRACE(model);
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::whisperCli());
        const LocalDictation dictation(id);
        ASSERT_TRUE(dictation.setUpError().isEmpty()) << dictation.setUpError().toStdString();
        for (const NonSpeechTake& take : nonSpeechTakes) {
            SCOPED_TRACE(take.name);
            const QString path = folder.filePath(QString::fromLatin1(take.name) + ".wav");
            ASSERT_TRUE(DictationTake::generated(effectsOf(take.effects), path));

            QString heard;
            QString typed;
            try {
                const auto transcribed = dictation.transcribe(path, QStringLiteral("en"));
                heard = transcribed.result.text;
                typed = transcribed.processedText;
            } catch (const velmora::TranscriptionError& error) {
                EXPECT_EQ(error, velmora::TranscriptionError::transcriptionFailed(
                                     QStringLiteral("No speech detected")))
                    << error.what();
            }
            QString error;
            const auto suppressed = ReferenceRecognizers::whisperCli(
                RealSpeechCache::whisperModel(id), path,
                LocalDictation::whisperCliOptions(QStringLiteral("en")), error);
            ASSERT_TRUE(suppressed.has_value()) << error.toStdString();
            ReferenceRecognizers::WhisperCliOptions unsuppressedOptions =
                LocalDictation::whisperCliOptions(QStringLiteral("en"));
            unsuppressedOptions.suppressNonSpeech = false;
            const auto unsuppressed = ReferenceRecognizers::whisperCli(
                RealSpeechCache::whisperModel(id), path, unsuppressedOptions, error);
            ASSERT_TRUE(unsuppressed.has_value()) << error.toStdString();
            unsuppressedAnnotates = unsuppressedAnnotates || annotated(unsuppressed->text);

            // What whisper.cpp heard, unless it holds no word, which the
            // engine reports as no speech.
            const QString expected = velmora::WhisperLocalEngine::holdsSpokenWords(suppressed->text)
                                         ? suppressed->text
                                         : QString();
            EXPECT_EQ(heard.toStdString(), expected.toStdString());
            EXPECT_FALSE(annotated(typed)) << typed.toStdString();
            std::printf("%s on %s: heard \"%s\", typed \"%s\" (unsuppressed whisper-cli: \"%s\")\n",
                        model, take.name, qPrintable(heard), qPrintable(typed),
                        qPrintable(unsuppressed->text));
        }
    }
    // The takes are ones on which whisper.cpp does annotate when it may.
    EXPECT_TRUE(unsuppressedAnnotates);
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
