// The local engine against whisper.cpp's own program on the same take: the
// way from the recorded file through the dictation to whisper_full adds
// nothing and loses nothing, so the words are whisper.cpp's. faster-whisper's
// figures are printed beside them as the peer's measure.
#include "DictationTake.h"
#include "LocalDictation.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace dantrel::test {
namespace {

// Pairs the two names of one model size: the id of the whisper.cpp weights and the cache folder of
// faster-whisper's.
struct EnglishModel {
    const char* whisperID;
    const char* peerFolder;
};

// Writing and reading both build the path from the index, so the file written for index 2,
// take-2.wav, is the one read back.
QString takePath(const QTemporaryDir& folder, qsizetype index) {
    return folder.filePath(QStringLiteral("take-%1.wav").arg(index));
}

// Each sentence is decoded three times per model, by the dictation, whisper-cli and
// faster-whisper, from the same file. Only the first two have to agree; the peer must answer, but
// its rate is printed and not checked.
TEST(LocalEngineReferenceTest, EnglishTakesComeOutAsWhisperCliHearsThem) {
    const EnglishModel models[] = {{"ggml-tiny.en", "tiny.en"}, {"ggml-base.en", "base.en"}};
    const QList<SpokenSentence>& sentences = SpokenSentence::englishDictation();
    const QTemporaryDir folder;
    // Spoken once, ahead of the model loop, so both models hear identical samples.
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        ASSERT_TRUE(DictationTake::spoken(sentences[index], takePath(folder, index)));
    }
    // Goes to the peer; whisper-cli gets the same number through whisperCliOptions().
    const int threads = LocalDictation::decodingThreads();
    for (const EnglishModel& model : models) {
        const QString id = QString::fromLatin1(model.whisperID);
        SCOPED_TRACE(model.whisperID);
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::whisperCli(),
                                 RealSpeechCache::fasterWhisperModel(model.peerFolder),
                                 RealSpeechCache::python());
        const LocalDictation dictation(id);
        ASSERT_TRUE(dictation.setUpError().isEmpty()) << dictation.setUpError().toStdString();
        QList<std::pair<QString, QString>> pairs;
        for (qsizetype index = 0; index < sentences.size(); ++index) {
            const QString take = takePath(folder, index);
            SCOPED_TRACE(sentences[index].text.toStdString());
            const QString dantrel = dictation.transcribe(take, QStringLiteral("en")).result.text;
            QString error;
            const auto cli = ReferenceRecognizers::whisperCli(
                RealSpeechCache::whisperModel(id), take,
                LocalDictation::whisperCliOptions(QStringLiteral("en")), error);
            ASSERT_TRUE(cli.has_value()) << error.toStdString();
            const auto peer = ReferenceRecognizers::fasterWhisper(
                RealSpeechCache::fasterWhisperModel(model.peerFolder), take, threads,
                QStringLiteral("en"), error);
            ASSERT_TRUE(peer.has_value()) << error.toStdString();
            // Compared character by character. EXPECT rather than ASSERT lets the remaining
            // sentences run, so a mismatch does not cut the printed rates short.
            EXPECT_EQ(dantrel.toStdString(), cli->text.toStdString());
            // Three pairs per sentence in a fixed order, dictation, whisper-cli, peer; the
            // printing loop below counts on it.
            pairs << std::pair{sentences[index].text, dantrel}
                  << std::pair{sentences[index].text, cli->text}
                  << std::pair{sentences[index].text, peer->text};
        }
        QString error;
        const auto rates = wordErrorRates(pairs, error);
        ASSERT_TRUE(rates.has_value()) << error.toStdString();
        double dantrelSum = 0;
        for (qsizetype index = 0; index < sentences.size(); ++index) {
            // Sentence index 2 has its rates at 6, 7 and 8.
            const qsizetype at = index * 3;
            std::printf("%s sentence %lld WER Dantrel %.3f whisper-cli %.3f faster-whisper %.3f "
                        "| %s\n",
                        model.whisperID, static_cast<long long>(index + 1), rates->at(at),
                        rates->at(at + 1), rates->at(at + 2), qPrintable(pairs[at].second));
            // Only the dictation's rates enter the mean. Two sentences at 0.9 and 0.05 average
            // 0.475 and pass, so one bad transcript can hide here, though not from the exact
            // comparison above.
            dantrelSum += rates->at(at);
        }
        // espeak-ng's voice is far from a person's; this only catches a
        // transcript that has gone wholly wrong.
        EXPECT_LT(dantrelSum / static_cast<double>(sentences.size()), 0.5);
    }
}

// The dictation and whisper-cli are given no language and both have to arrive at German from the
// audio alone.
TEST(LocalEngineReferenceTest, GermanIsDetectedAndItsWordsReachTheResult) {
    // Without the .en ending the weights are multilingual; the .en ones know English only and
    // could not detect German.
    const QString id = QStringLiteral("ggml-base");
    ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::whisperCli(),
                             RealSpeechCache::fasterWhisperModel(QStringLiteral("base")),
                             RealSpeechCache::python());
    const QTemporaryDir folder;
    const QString take = folder.filePath(QStringLiteral("german.wav"));
    const SpokenSentence& sentence = SpokenSentence::german();
    ASSERT_TRUE(DictationTake::spoken(sentence, take));
    const int threads = LocalDictation::decodingThreads();

    const LocalDictation dictation(id);
    ASSERT_TRUE(dictation.setUpError().isEmpty()) << dictation.setUpError().toStdString();
    const velmora::TranscriptionResult result = dictation.transcribe(take, std::nullopt).result;
    QString error;
    // whisper-cli detects the language when told "auto"; the dictation does so when the language
    // is absent.
    const auto cli = ReferenceRecognizers::whisperCli(
        RealSpeechCache::whisperModel(id), take,
        LocalDictation::whisperCliOptions(QStringLiteral("auto")), error);
    ASSERT_TRUE(cli.has_value()) << error.toStdString();
    const auto peer = ReferenceRecognizers::fasterWhisper(
        RealSpeechCache::fasterWhisperModel(QStringLiteral("base")), take, threads, {}, error);
    ASSERT_TRUE(peer.has_value()) << error.toStdString();

    // A missing language becomes an empty string, which fails against "de" with a readable message
    // instead of throwing.
    EXPECT_EQ(result.language.value_or(QString()).toStdString(), "de");
    // The detected language must not be recorded as one the user asked for.
    EXPECT_EQ(result.requestedLanguage, std::nullopt);
    EXPECT_EQ(cli->language.toStdString(), "de");
    // The same reference three times; the rates come back as 0 dictation, 1 whisper-cli, 2 peer.
    const auto rates = wordErrorRates(
        {{sentence.text, result.text}, {sentence.text, cli->text}, {sentence.text, peer->text}},
        error);
    ASSERT_TRUE(rates.has_value()) << error.toStdString();
    std::printf("ggml-base German (%s, peer %s) WER Dantrel %.3f whisper-cli %.3f "
                "faster-whisper %.3f | %s\n",
                qPrintable(result.language.value_or(QString())), qPrintable(peer->language),
                rates->at(0), rates->at(1), rates->at(2), qPrintable(result.text));
    EXPECT_LT(rates->at(0), 0.5) << result.text.toStdString();
    // Word error rate is wrong words over spoken words, so in a sentence under 100 words one more
    // error adds over 0.01: with 10 words, 0.2 against whisper-cli's 0.1 fails. Fewer errors than
    // whisper-cli pass.
    EXPECT_LE(rates->at(0), rates->at(1) + 0.01) << cli->text.toStdString();
}

} // namespace
} // namespace dantrel::test
