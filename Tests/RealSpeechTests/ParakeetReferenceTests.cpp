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

// The reference's words of a sentence decoded alone, at their times in a
// recording where the sentence starts at offset seconds; timed like the
// program's tokens, with its one-frame emission delay.
QList<TimedWord> timedWords(const ParakeetReference::Transcript& transcript, double offset) {
    QList<TimedWord> words;
    for (const ParakeetReference::Token& token : transcript.tokens) {
        const double start =
            offset + double(std::max<std::int64_t>(token.frame - 1, 0)) * secondsPerEncoderFrame;
        if (words.isEmpty() || token.piece.startsWith(QChar(0x2581))) {
            words.append({token.piece.mid(token.piece.startsWith(QChar(0x2581)) ? 1 : 0), start});
        } else {
            words.last().text += token.piece;
        }
    }
    return words;
}

// A word's letters and digits in lower case: what two transcripts' words
// are compared by.
QString comparable(const QString& word) {
    QString kept;
    for (const QChar character : word) {
        if (character.isLetterOrNumber() || character == u'\'') {
            kept += character.toLower();
        }
    }
    return kept;
}

// What the program did to the words of [from, to) against the reference.
struct SeamWords {
    // Stretches of the reference where the program has fewer words.
    QStringList dropped;
    // Stretches of the program where the reference has fewer words.
    QStringList added;
};

// Each reference word is matched to the program's closest unmatched word
// that is the same word and starts within four frames of it (both sides
// searched whole, so a word at the edge of the span is still found). Between
// two matched words, the side with more words has added them, or the other
// side dropped them, as an alignment counts them; but a number written in
// digits stands for all the words it is spoken as ("12,000" for "twelve
// thousand").
SeamWords seamWords(const QList<TimedWord>& program, const QList<TimedWord>& reference, double from,
                    double to) {
    constexpr double sameWordSeconds = 4 * secondsPerEncoderFrame;
    QList<bool> programMatched(program.size(), false);
    // Each matched reference word's program word, in the reference's order.
    QList<std::pair<qsizetype, qsizetype>> anchors;
    for (qsizetype index = 0; index < reference.size(); ++index) {
        qsizetype best = -1;
        for (qsizetype candidate = 0; candidate < program.size(); ++candidate) {
            const double distance = std::abs(program[candidate].start - reference[index].start);
            if (!programMatched[candidate] && distance <= sameWordSeconds &&
                comparable(program[candidate].text) == comparable(reference[index].text) &&
                (best < 0 || distance < std::abs(program[best].start - reference[index].start))) {
                best = candidate;
            }
        }
        // A match behind the one before it would cross it: left unmatched.
        if (best >= 0 && (anchors.isEmpty() || best > anchors.last().second)) {
            programMatched[best] = true;
            anchors.append({index, best});
        }
    }
    anchors.append({reference.size(), program.size()});
    const auto inside = [from, to](const TimedWord& word) {
        return word.start >= from && word.start < to;
    };
    SeamWords seam;
    qsizetype referenceFrom = 0;
    qsizetype programFrom = 0;
    const auto holdsDigits = [](const QList<TimedWord>& words, qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            if (std::any_of(words[index].text.begin(), words[index].text.end(),
                            [](QChar character) { return character.isDigit(); })) {
                return true;
            }
        }
        return false;
    };
    const auto describe = [&inside](const QList<TimedWord>& words, qsizetype begin, qsizetype end,
                                    QStringList& into) {
        QStringList gap;
        bool seen = false;
        for (qsizetype index = begin; index < end; ++index) {
            gap.append(words[index].text);
            seen = seen || inside(words[index]);
        }
        if (seen) {
            into.append(gap.join(u' '));
        }
    };
    for (const auto& [referenceEnd, programEnd] : anchors) {
        const qsizetype referenceGap = referenceEnd - referenceFrom;
        const qsizetype programGap = programEnd - programFrom;
        if (referenceGap > programGap && !holdsDigits(program, programFrom, programEnd)) {
            describe(reference, referenceFrom, referenceEnd, seam.dropped);
        }
        if (programGap > referenceGap && !holdsDigits(reference, referenceFrom, referenceEnd)) {
            describe(program, programFrom, programEnd, seam.added);
        }
        referenceFrom = referenceEnd + 1;
        programFrom = programEnd + 1;
    }
    return seam;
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

    // The seams of the chunks the recognizer cut this recording into: from
    // where each chunk after the first starts to where the one before it
    // ends.
    const kestrune::ChunkProcessor processor(
        std::make_shared<kestrune::ArrayAudioSampleSource>(samples), std::int64_t(samples.size()));
    const kestrune::ChunkProcessor::ChunkLayout layout =
        processor.chunkLayout(true, kestrune::AsrModelVersion::v3);
    const auto chunkStarts =
        layout.warmupPrefixSamples > 0
            ? processor.silenceAlignedChunkStarts(layout.chunkSamples, layout.strideSamples, true)
            : processor.regularChunkStarts(layout.strideSamples);
    ASSERT_GE(chunkStarts.size(), 2u);

    // The words around each seam, in its overlap and half a second either
    // side: the program's against the reference's on the sentences there.
    const QList<TimedWord> programWords = timedWords(*recognized.tokenTimings);
    QList<TimedWord> referenceWords;
    for (qsizetype line = 0; line < script.lines.size(); ++line) {
        referenceWords += timedWords(reference[line], starts->at(line));
    }
    QString error;
    const auto rates = wordErrorRates(
        {{script.text(), programText}, {script.text(), referenceText(reference.size())}}, error);
    ASSERT_TRUE(rates.has_value()) << error.toStdString();
    std::printf("long recording, %.1f s, %zu chunks: WER program %.3f reference %.3f\n", seconds,
                chunkStarts.size(), rates->at(0), rates->at(1));
    EXPECT_NEAR(rates->at(0), rates->at(1), 0.01)
        << "program:   " << programText.toStdString()
        << "\nreference: " << referenceText(reference.size()).toStdString();
    for (std::size_t chunk = 1; chunk < chunkStarts.size(); ++chunk) {
        const double from = double(chunkStarts[chunk].start) / 16000.0 - 0.5;
        const double to =
            double(chunkStarts[chunk - 1].start + layout.chunkSamples) / 16000.0 + 0.5;
        const SeamWords seam = seamWords(programWords, referenceWords, from, to);
        std::printf("  seam %zu, %.2f to %.2f s\n    program:   %s\n    reference: %s\n", chunk,
                    from, to, qPrintable(wordsBetween(programWords, from, to)),
                    qPrintable(wordsBetween(referenceWords, from, to)));
        EXPECT_TRUE(seam.dropped.isEmpty())
            << "seam " << chunk << " drops words of: " << seam.dropped.join(u'|').toStdString();
        EXPECT_TRUE(seam.added.isEmpty())
            << "seam " << chunk << " adds words to: " << seam.added.join(u'|').toStdString();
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
