// Parakeet v3 as the application runs it (its Parakeet engine over the model
// folder the program made from the publisher's checkpoint) against the
// model-definition library's own model on the same audio: the words are as
// good as the reference's, the token times lie in order inside the audio,
// and a long recording, cut into chunks, loses and doubles nothing at the
// seams.
#include "DictationTake.h"
#include "Kestrune/ASR/Parakeet/Chunking/ChunkProcessor.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Support/RealSpeech/ParakeetReference.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/SpokenScript.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetCoreMLEngine.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraTests/Models/AppStateHarness.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace dantrel::test {
namespace {

constexpr double secondsPerEncoderFrame = 0.08;
constexpr int samplesPerEncoderFrame = 1280;

// A spoken sentence and the language setting a user who speaks it has.
struct LanguageSentence {
    SpokenSentence sentence;
    QString language;
};

QList<LanguageSentence> englishSentences() {
    QList<LanguageSentence> sentences;
    for (const SpokenSentence& sentence : SpokenSentence::englishDictation()) {
        sentences.append({sentence, QStringLiteral("en")});
    }
    return sentences;
}

QList<LanguageSentence> europeanSentences() {
    return {
        {SpokenSentence::german(), QStringLiteral("de")},
        {{QStringLiteral("Bonjour à tous. Nous partirons demain matin pour visiter le musée avec "
                         "les enfants."),
          QStringLiteral("fr"), 150},
         QStringLiteral("fr")},
        {{QStringLiteral("Buenos días. Mañana vamos a comprar pan y fruta en el mercado del "
                         "pueblo."),
          QStringLiteral("es"), 150},
         QStringLiteral("es")},
    };
}

// A word of a transcript with the time of its first token.
struct TimedWord {
    QString text;
    double start = 0;
};

// Words start at tokens whose piece begins with a space (the word-boundary
// mark, turned into a space in the timings).
QList<TimedWord> timedWords(const std::vector<kestrune::TokenTiming>& timings) {
    QList<TimedWord> words;
    for (const kestrune::TokenTiming& timing : timings) {
        const QString piece = QString::fromStdString(timing.token);
        if (words.isEmpty() || piece.startsWith(u' ')) {
            words.append({piece.trimmed(), timing.startTime});
        } else {
            words.last().text += piece;
        }
    }
    return words;
}

QString wordsBetween(const QList<TimedWord>& words, double from, double to) {
    QStringList inside;
    for (const TimedWord& word : words) {
        if (word.start >= from && word.start < to) {
            inside.append(word.text);
        }
    }
    return inside.join(u' ');
}

// Every token starts no earlier than the one before it, ends after it
// starts, and lies inside the audio: on the 80 ms frames that cover it.
void expectTimingsInOrderInsideTheAudio(const kestrune::ASRResult& result, qsizetype sampleCount) {
    ASSERT_TRUE(result.tokenTimings.has_value());
    const double audioEnd =
        std::ceil(double(sampleCount) / samplesPerEncoderFrame) * secondsPerEncoderFrame + 1e-9;
    double previousStart = 0;
    for (const kestrune::TokenTiming& timing : *result.tokenTimings) {
        SCOPED_TRACE(timing.token);
        EXPECT_GE(timing.startTime, previousStart);
        EXPECT_GT(timing.endTime, timing.startTime);
        EXPECT_GE(timing.startTime, 0.0);
        EXPECT_LE(timing.endTime, audioEnd);
        previousStart = timing.startTime;
    }
}

// The long recording: the monologue, then the meeting's turns, one voice
// after the other with 1 to 3 s between sentences (about two and a half
// minutes).
SpokenScript longScript() {
    SpokenScript script = SpokenScript::englishMonologue();
    script.lines += SpokenScript::englishConversation().lines;
    return script;
}

// The reference on every sentence of the long recording, each spoken and
// decoded alone; made once for the suite's tests.
const QList<ParakeetReference::Transcript>& longScriptReference() {
    static const QList<ParakeetReference::Transcript> transcripts = [] {
        const SpokenScript script = longScript();
        const QTemporaryDir folder;
        QStringList takes;
        for (qsizetype index = 0; index < script.lines.size(); ++index) {
            takes.append(folder.filePath(QStringLiteral("sentence-%1.wav").arg(index)));
            if (!DictationTake::spoken(script.lines[index].sentence, takes.last())) {
                return QList<ParakeetReference::Transcript>();
            }
        }
        QString error;
        const auto reference =
            ParakeetReference::transcribe(takes, ParakeetReference::threadsForThisMachine(), error);
        EXPECT_TRUE(reference.has_value()) << error.toStdString();
        return reference.value_or(QList<ParakeetReference::Transcript>());
    }();
    return transcripts;
}

// The reference's words of the script's first `lines` sentences.
QString referenceText(qsizetype lines) {
    QStringList texts;
    for (const ParakeetReference::Transcript& transcript : longScriptReference().first(lines)) {
        texts.append(transcript.text);
    }
    return texts.join(u' ');
}

// Where the program emitted the same tokens as the reference, it emitted
// them at the same encoder frames: each token's start is its reference frame
// less the one-frame emission delay of the timings, within a frame.
void expectTokensAtTheReferencesFrames(const kestrune::ASRResult& result,
                                       const ParakeetReference::Transcript& reference) {
    const std::vector<kestrune::TokenTiming>& timings = *result.tokenTimings;
    std::vector<std::int64_t> programIds;
    std::vector<std::int64_t> referenceIds;
    for (const kestrune::TokenTiming& timing : timings) {
        programIds.push_back(timing.tokenId);
    }
    for (const ParakeetReference::Token& token : reference.tokens) {
        referenceIds.push_back(token.id);
    }
    if (programIds != referenceIds) {
        std::printf("  the tokens differ from the reference's: their frames are not compared\n");
        return;
    }
    for (std::size_t index = 0; index < timings.size(); ++index) {
        SCOPED_TRACE(timings[index].token);
        const double expected =
            double(std::max<std::int64_t>(reference.tokens[qsizetype(index)].frame - 1, 0)) *
            secondsPerEncoderFrame;
        EXPECT_NEAR(timings[index].startTime, expected, secondsPerEncoderFrame + 1e-6);
    }
}

// The program's Parakeet engine as the application builds it, over the
// model folder the ParakeetModelFolder setup made.
class ParakeetReferenceTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        manager_ = new velmora::ParakeetModelManager(velmora::ParakeetModelManagerEnvironment{
            .modelsRoot =
                std::filesystem::path(RealSpeechCache::parakeetModelsRoot().toStdString())});
    }
    static void TearDownTestSuite() {
        delete manager_;
        manager_ = nullptr;
    }

    void SetUp() override {
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::parakeetPython(),
                                 RealSpeechCache::parakeetCheckpoint(), RealSpeechCache::python());
        ASSERT_TRUE(manager_->isDownloaded())
            << "no Parakeet model folder in " << manager_->modelFolder().string()
            << "; the ParakeetModelFolder setup makes it";
    }

    // Each test runs the reference before the program loads its model, and
    // the model goes after it: one 0.6B model in memory at a time.
    void TearDown() override { runTask(manager_->unload()); }

    static velmora::ParakeetModelManager& manager() { return *manager_; }

    // What the engine typed, and the recognizer's result under it (the engine
    // reads the same recognition and keeps only its text).
    struct Heard {
        QString engineText;
        kestrune::ASRResult recognized;
    };
    static Heard hear(const QString& take, const QString& language) {
        velmora::ParakeetCoreMLEngine engine(
            velmora::ParakeetCoreMLEngineEnvironment{.modelManager = manager_, .clock = &clock_});
        Heard heard;
        heard.engineText =
            runTask(engine.transcribe(take.toStdString(), language, std::stop_token())).text;
        heard.recognized = runTask(manager_->transcribe(
            take.toStdString(), velmora::ParakeetCoreMLEngine::languageHint(language)));
        return heard;
    }

    // Every sentence spoken, heard by the engine and by the reference:
    // the words within 0.01 of the reference's rate, the engine's text the
    // recognizer's, the token times in order inside the audio.
    static void
    expectSentencesHeardAsTheReferenceHearsThem(const char* table,
                                                const QList<LanguageSentence>& sentences) {
        const QTemporaryDir folder;
        QStringList takes;
        for (qsizetype index = 0; index < sentences.size(); ++index) {
            takes.append(folder.filePath(QStringLiteral("take-%1.wav").arg(index)));
            ASSERT_TRUE(DictationTake::spoken(sentences[index].sentence, takes.last()));
        }
        QString error;
        const auto reference =
            ParakeetReference::transcribe(takes, ParakeetReference::threadsForThisMachine(), error);
        ASSERT_TRUE(reference.has_value()) << error.toStdString();

        QList<std::pair<QString, QString>> pairs;
        for (qsizetype index = 0; index < sentences.size(); ++index) {
            const LanguageSentence& spoken = sentences[index];
            SCOPED_TRACE(spoken.sentence.text.toStdString());
            const Heard heard = hear(takes[index], spoken.language);
            EXPECT_EQ(heard.engineText.toStdString(),
                      QString::fromStdString(heard.recognized.text).trimmed().toStdString());
            expectTimingsInOrderInsideTheAudio(
                heard.recognized, qsizetype(std::lround(reference->at(index).duration * 16000)));
            expectTokensAtTheReferencesFrames(heard.recognized, reference->at(index));
            pairs << std::pair{spoken.sentence.text, heard.engineText}
                  << std::pair{spoken.sentence.text, reference->at(index).text};
        }
        const auto rates = wordErrorRates(pairs, error);
        ASSERT_TRUE(rates.has_value()) << error.toStdString();
        for (qsizetype index = 0; index < sentences.size(); ++index) {
            const double program = rates->at(2 * index);
            const double library = rates->at(2 * index + 1);
            std::printf("%s %s (%s) WER program %.3f reference %.3f\n  program:   %s\n  "
                        "reference: %s\n",
                        table, qPrintable(sentences[index].language),
                        qPrintable(sentences[index].sentence.voice), program, library,
                        qPrintable(pairs[2 * index].second),
                        qPrintable(pairs[2 * index + 1].second));
            EXPECT_NEAR(program, library, 0.01)
                << sentences[index].sentence.text.toStdString()
                << "\nprogram:   " << pairs[2 * index].second.toStdString()
                << "\nreference: " << pairs[2 * index + 1].second.toStdString();
        }
    }

    static inline velmora::ParakeetModelManager* manager_ = nullptr;
    static inline velmora::BootTimeClock clock_;
};

TEST_F(ParakeetReferenceTest, EnglishSentencesAreHeardAsTheReferenceHearsThem) {
    expectSentencesHeardAsTheReferenceHearsThem("English", englishSentences());
}

TEST_F(ParakeetReferenceTest, GermanFrenchAndSpanishAreHeardAsTheReferenceHearsThem) {
    expectSentencesHeardAsTheReferenceHearsThem("European", europeanSentences());
}

// The long recording decoded as the application decodes one (chunks on a
// worker pool, merged at their seams), against the reference decoding each
// sentence alone.
TEST_F(ParakeetReferenceTest, ALongRecordingLosesAndDoublesNothingAtTheChunkSeams) {
    const SpokenScript script = longScript();
    const QList<ParakeetReference::Transcript>& reference = longScriptReference();
    ASSERT_EQ(reference.size(), script.lines.size());
    const QTemporaryDir folder;
    const QString spokenPath = folder.filePath(QStringLiteral("long.espeak.wav"));
    const QString take = folder.filePath(QStringLiteral("long.wav"));
    const auto starts = script.compose(spokenPath);
    ASSERT_TRUE(starts.has_value());
    ASSERT_TRUE(DictationTake::processed(spokenPath, {}, take));
    // The samples the recognizer reads from the file.
    const std::vector<float> samples =
        kestrune::AudioConverter().resampleAudioFile(take.toStdString());
    const double seconds = double(samples.size()) / 16000.0;
    ASSERT_GE(seconds, 120.0);
    ASSERT_LE(seconds, 300.0);

    const kestrune::ASRResult recognized =
        runTask(manager().transcribe(take.toStdString(), kestrune::Language::english));
    expectTimingsInOrderInsideTheAudio(recognized, qsizetype(samples.size()));
    const QString programText = QString::fromStdString(recognized.text).trimmed();

    // The seams of the chunks the recognizer cut this recording into: where
    // each chunk after the first starts and where the one before it ends.
    const kestrune::ChunkProcessor processor(
        std::make_shared<kestrune::ArrayAudioSampleSource>(samples), std::int64_t(samples.size()));
    const kestrune::ChunkProcessor::ChunkLayout layout =
        processor.chunkLayout(true, kestrune::AsrModelVersion::v3);
    const auto chunkStarts =
        layout.warmupPrefixSamples > 0
            ? processor.silenceAlignedChunkStarts(layout.chunkSamples, layout.strideSamples, true)
            : processor.regularChunkStarts(layout.strideSamples);
    ASSERT_GE(chunkStarts.size(), 2u);

    // The sentences heard around each seam, within a second of its overlap:
    // the program's words there (by their tokens' times) against the
    // sentence, and the reference's words of the sentence alone.
    const QList<TimedWord> words = timedWords(*recognized.tokenTimings);
    QList<std::pair<QString, QString>> pairs{{script.text(), programText},
                                             {script.text(), referenceText(reference.size())}};
    QList<qsizetype> seamSentences;
    for (std::size_t chunk = 1; chunk < chunkStarts.size(); ++chunk) {
        const double from = double(chunkStarts[chunk].start) / 16000.0 - 1.0;
        const double to =
            double(chunkStarts[chunk - 1].start + layout.chunkSamples) / 16000.0 + 1.0;
        for (qsizetype line = 0; line < script.lines.size(); ++line) {
            const double sentenceStart = starts->at(line);
            const double sentenceEnd = sentenceStart + reference[line].duration;
            if (sentenceStart < to && sentenceEnd > from && !seamSentences.contains(line)) {
                seamSentences.append(line);
            }
        }
    }
    ASSERT_FALSE(seamSentences.isEmpty());
    for (const qsizetype line : seamSentences) {
        // Half a second before the sentence up to half a second before the
        // next one: the pauses between sentences are 1 to 3 s long.
        const double from = starts->at(line) - 0.5;
        const double to = line + 1 < starts->size() ? starts->at(line + 1) - 0.5 : seconds + 1.0;
        pairs << std::pair{script.lines[line].sentence.text, wordsBetween(words, from, to)}
              << std::pair{script.lines[line].sentence.text, reference[line].text};
    }
    QString error;
    const auto counts = wordErrorCounts(pairs, error);
    ASSERT_TRUE(counts.has_value()) << error.toStdString();

    std::printf("long recording, %.1f s, %zu chunks: WER program %.3f reference %.3f\n", seconds,
                chunkStarts.size(), counts->at(0).rate, counts->at(1).rate);
    EXPECT_NEAR(counts->at(0).rate, counts->at(1).rate, 0.01)
        << "program:   " << programText.toStdString()
        << "\nreference: " << referenceText(reference.size()).toStdString();
    for (qsizetype index = 0; index < seamSentences.size(); ++index) {
        const WordErrorCounts& program = counts->at(2 + 2 * index);
        const WordErrorCounts& library = counts->at(3 + 2 * index);
        const auto& [sentence, heard] = pairs[2 + 2 * index];
        std::printf("  seam sentence %lld: program %d left out %d added (WER %.3f), reference "
                    "%d left out %d added (WER %.3f)\n    program:   %s\n    reference: %s\n",
                    static_cast<long long>(seamSentences[index] + 1), program.deletions,
                    program.insertions, program.rate, library.deletions, library.insertions,
                    library.rate, qPrintable(heard), qPrintable(pairs[3 + 2 * index].second));
        // A word doubled at a seam is a word added; a word dropped there is
        // one left out.
        EXPECT_LE(program.insertions, library.insertions)
            << sentence.toStdString() << "\nprogram: " << heard.toStdString();
        EXPECT_LE(program.deletions, library.deletions)
            << sentence.toStdString() << "\nprogram: " << heard.toStdString();
    }
}

// A recording imported as a file with Parakeet as the engine, through the
// application's file pipeline: its words are the reference's, and its
// segments lie in order inside the recording.
TEST_F(ParakeetReferenceTest, AFileJobWithParakeetKeepsTheReferencesWords) {
    const SpokenScript script = SpokenScript::englishMonologue();
    const QList<ParakeetReference::Transcript>& reference = longScriptReference();
    ASSERT_GE(reference.size(), script.lines.size());
    velmora::test::AppStateHarness harness;
    const QString file = harness.folder.filePath(QStringLiteral("talk.wav"));
    ASSERT_TRUE(script.compose(file).has_value());
    harness.parakeetModels =
        std::make_unique<velmora::ParakeetModelManager>(velmora::ParakeetModelManagerEnvironment{
            .modelsRoot =
                std::filesystem::path(RealSpeechCache::parakeetModelsRoot().toStdString())});
    harness.preferences.setSelectedLanguage(QStringLiteral("en"));
    velmora::AppState& state = harness.makeState();
    velmora::test::AppStateHarness::settle();
    state.setEnginePreference(velmora::TranscriptionEnginePreference::parakeet);
    ASSERT_EQ(state.currentFileTranscriptionBackendDisplayName(), QStringLiteral("Parakeet"));

    velmora::AudioFileTranscriptionCoordinator::Request request;
    request.inputURL = file.toStdString();
    request.language = QStringLiteral("en");
    request.backendDisplayName = state.currentFileTranscriptionBackendDisplayName();
    request.modelName = state.currentFileTranscriptionModelName();
    const velmora::AudioFileTranscriptionOutput output =
        runTask(state.makeAudioFileTranscriptionCoordinator().transcribeFile(request));

    QString error;
    const auto rates = wordErrorRates(
        {{script.text(), output.text}, {script.text(), referenceText(script.lines.size())}}, error);
    ASSERT_TRUE(rates.has_value()) << error.toStdString();
    std::printf("file job, %.1f s: WER program %.3f reference %.3f\n", output.duration,
                rates->at(0), rates->at(1));
    EXPECT_NEAR(rates->at(0), rates->at(1), 0.01)
        << "program:   " << output.text.toStdString()
        << "\nreference: " << referenceText(script.lines.size()).toStdString();
    EXPECT_EQ(output.backendDisplayName, QStringLiteral("Parakeet"));
    double previousStart = 0;
    for (const velmora::MeetingTranscriptSegment& segment : output.segments) {
        SCOPED_TRACE(segment.text.toStdString());
        EXPECT_GE(segment.startTime, previousStart);
        EXPECT_GE(segment.endTime, segment.startTime);
        EXPECT_LE(segment.endTime, output.duration + secondsPerEncoderFrame);
        previousStart = segment.startTime;
    }
}

} // namespace
} // namespace dantrel::test
