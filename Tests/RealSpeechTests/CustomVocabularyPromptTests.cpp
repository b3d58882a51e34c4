// The user's custom vocabulary reaches the decoder as its initial prompt: it
// makes rare names come out as the user spells them, and costs the other
// sentences exactly what whisper.cpp's own prompt costs them.
#include "DictationTake.h"
#include "LocalDictation.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "VelmoraCore/Text/CustomReplacementsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

namespace dantrel::test {
namespace {

struct NameCase {
    SpokenSentence sentence;
    const char* name;
};

// Names base.en spells otherwise without help ("Shimon Kweld", "Eaf and
// Ibrian"); of the second only the surname is asked for, as the prompt
// brings in the surname but not the first name.
const NameCase nameCases[] = {
    {{QStringLiteral("Please forward this to Siobhan Quennell before noon."),
      QStringLiteral("en-us"), 150},
     "Siobhan Quennell"},
    {{QStringLiteral("Send the draft to Aoife Ní Bhriain tomorrow."), QStringLiteral("en-us"), 150},
     "Ní Bhriain"},
};

// Two dictations with base.en: one as a new user's, one whose user has
// taught it two names.
class CustomVocabularyPromptTest : public testing::Test {
protected:
    static inline const QString id = QStringLiteral("ggml-base.en");

    void SetUp() override {
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::whisperCli(),
                                 RealSpeechCache::python());
        ASSERT_TRUE(plain.setUpError().isEmpty()) << plain.setUpError().toStdString();
        ASSERT_TRUE(prompted.setUpError().isEmpty()) << prompted.setUpError().toStdString();
        velmora::CustomReplacementsStore vocabulary(prompted.settings());
        // The heard sides are what the user once corrected; they never occur
        // in these takes, so only the prompt can bring the names in.
        vocabulary.set(QStringLiteral("shivon"), QStringLiteral("Siobhan Quennell"));
        vocabulary.set(QStringLiteral("eefa"), QStringLiteral("Aoife Ní Bhriain"));
    }

    const QTemporaryDir folder;
    const LocalDictation plain{id};
    const LocalDictation prompted{id};
};

TEST_F(CustomVocabularyPromptTest, LearnedNamesAreSpelledAsTheUserSpellsThem) {

    for (qsizetype index = 0; index < std::ssize(nameCases); ++index) {
        const NameCase& entry = nameCases[index];
        SCOPED_TRACE(entry.name);
        const QString take = folder.filePath(QStringLiteral("name-%1.wav").arg(index));
        ASSERT_TRUE(DictationTake::spoken(entry.sentence, take));
        const QString name = QString::fromUtf8(entry.name);

        const QString without = plain.transcribe(take, QStringLiteral("en")).result.text;
        EXPECT_FALSE(without.contains(name)) << "the name needs no help: " << without.toStdString();
        EXPECT_EQ(plain.lastPrompt(), std::nullopt);

        const QString with = prompted.transcribe(take, QStringLiteral("en")).result.text;
        EXPECT_EQ(prompted.lastPrompt().value_or(QString()).toStdString(),
                  "Aoife Ní Bhriain, Siobhan Quennell");
        EXPECT_TRUE(with.contains(name)) << with.toStdString();
        QString error;
        const auto cli = ReferenceRecognizers::whisperCli(
            RealSpeechCache::whisperModel(id), take,
            LocalDictation::whisperCliOptions(QStringLiteral("en"),
                                              prompted.lastPrompt().value_or(QString())),
            error);
        ASSERT_TRUE(cli.has_value()) << error.toStdString();
        EXPECT_EQ(with.toStdString(), cli->text.toStdString());
        std::printf("%s without vocabulary: %s | with: %s\n", entry.name, qPrintable(without),
                    qPrintable(with));
    }
}

// A prompt changes what whisper.cpp hears in other sentences too, and on
// espeak-ng's voice it costs words; the dictation must cost exactly what
// whisper.cpp's own prompt costs, no more.
TEST_F(CustomVocabularyPromptTest, OtherSentencesComeOutAsWhisperCliHearsThemWithTheSamePrompt) {

    const QList<SpokenSentence>& sentences = SpokenSentence::englishDictation();
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        SCOPED_TRACE(sentences[index].text.toStdString());
        const QString take = folder.filePath(QStringLiteral("take-%1.wav").arg(index));
        ASSERT_TRUE(DictationTake::spoken(sentences[index], take));
        const QString with = prompted.transcribe(take, QStringLiteral("en")).result.text;
        QString error;
        const auto cli = ReferenceRecognizers::whisperCli(
            RealSpeechCache::whisperModel(id), take,
            LocalDictation::whisperCliOptions(QStringLiteral("en"),
                                              prompted.lastPrompt().value_or(QString())),
            error);
        ASSERT_TRUE(cli.has_value()) << error.toStdString();
        EXPECT_EQ(with.toStdString(), cli->text.toStdString());
        pairs << std::pair{sentences[index].text,
                           plain.transcribe(take, QStringLiteral("en")).result.text}
              << std::pair{sentences[index].text, with};
    }
    QString error;
    const auto rates = wordErrorRates(pairs, error);
    ASSERT_TRUE(rates.has_value()) << error.toStdString();
    double with = 0;
    for (qsizetype index = 0; index < sentences.size(); ++index) {
        std::printf("sentence %lld WER without vocabulary %.3f with %.3f | %s\n",
                    static_cast<long long>(index + 1), rates->at(2 * index),
                    rates->at(2 * index + 1), qPrintable(pairs[2 * index + 1].second));
        with += rates->at(2 * index + 1);
    }
    EXPECT_LT(with / static_cast<double>(sentences.size()), 0.5);
}

} // namespace
} // namespace dantrel::test
