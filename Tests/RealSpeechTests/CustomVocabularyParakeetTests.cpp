// A user's custom vocabulary on real speech, as the package runs it: the
// sliding-window recognizer over the program's Parakeet v3 model folder,
// boosted by the keyword spotter and rescorer over the CTC 0.6B model folder,
// both made from the publishers' checkpoints. Spoken sentences hold names
// and brand spellings Parakeet v3 alone writes otherwise; with them as the
// vocabulary, the transcript writes them the user's way and changes no other
// word.
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"
#include "KestruneTests/Support/EnvironmentOverride.h"
#include "Support/RealSpeech/ParakeetCtcModelFolder.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/SpokenPassage.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dantrel::test {
namespace {

namespace fs = std::filesystem;

// A sentence that holds one term of the user's vocabulary.
struct TermSentence {
    QString term;
    SpokenSentence sentence;
};

// Names and brand spellings Parakeet v3 alone writes as it hears them
// ("Shivon", "Zintrex", "Corvix", "Lubivexa", "Draxen", "N. Kamilu"), each
// in a sentence of ordinary words, in several voices. The passage is long
// enough (about 24 s) for its windows to be confirmed, and only confirmed
// windows are rescored.
const QList<TermSentence>& termSentences() {
    static const QList<TermSentence> sentences{
        {QStringLiteral("Siobhan"),
         {QStringLiteral("Please forward the signed invoice to Siobhan before lunch."),
          QStringLiteral("en-us"), 150}},
        {QStringLiteral("Zyntrex"),
         {QStringLiteral("Our new project tracker is called Zyntrex, and it replaces the old "
                         "spreadsheet."),
          QStringLiteral("en-gb"), 155}},
        {QStringLiteral("Quorvix"),
         {QStringLiteral("We ordered two boxes of Quorvix tablets for the office."),
          QStringLiteral("en-us+f2"), 150}},
        {QStringLiteral("Lumivexa"),
         {QStringLiteral("The app Lumivexa keeps my notes on every device."),
          QStringLiteral("en-us"), 150}},
        {QStringLiteral("Draxxon"),
         {QStringLiteral("Our supplier Draxxon delivers the parts on Mondays."),
          QStringLiteral("en-gb"), 150}},
        {QStringLiteral("Nkemelu"),
         {QStringLiteral("The meeting with Doctor Nkemelu has moved to Thursday."),
          QStringLiteral("en-us+f2"), 150}},
    };
    return sentences;
}

// A word as the comparison reads it: lower case, without the punctuation
// around it.
QString plainWord(QString word) {
    static const QRegularExpression edges(QStringLiteral("^[^\\w']+|[^\\w']+$"));
    return word.remove(edges).toLower();
}

QStringList plainWords(const QString& text) {
    QStringList words;
    for (const QString& word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (const QString plain = plainWord(word); !plain.isEmpty()) {
            words << plain;
        }
    }
    return words;
}

int occurrences(const QString& text, const QString& term) {
    return int(plainWords(text).count(plainWord(term)));
}

// The runs of words where `changed` differs from `original`, as the words
// `changed` holds there (a longest common subsequence of the two).
QList<QStringList> changedRuns(const QStringList& original, const QStringList& changed) {
    const auto rows = std::size_t(original.size()) + 1;
    const auto columns = std::size_t(changed.size()) + 1;
    std::vector<int> common(rows * columns, 0);
    for (std::size_t i = original.size(); i-- > 0;) {
        for (std::size_t j = changed.size(); j-- > 0;) {
            common[i * columns + j] =
                original[qsizetype(i)] == changed[qsizetype(j)]
                    ? common[(i + 1) * columns + j + 1] + 1
                    : std::max(common[(i + 1) * columns + j], common[i * columns + j + 1]);
        }
    }
    QList<QStringList> runs;
    QStringList run;
    bool inRun = false;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < std::size_t(original.size()) || j < std::size_t(changed.size())) {
        if (i < std::size_t(original.size()) && j < std::size_t(changed.size()) &&
            original[qsizetype(i)] == changed[qsizetype(j)]) {
            if (inRun) {
                runs << run;
                run.clear();
                inRun = false;
            }
            ++i;
            ++j;
        } else if (j < std::size_t(changed.size()) &&
                   (i == std::size_t(original.size()) ||
                    common[i * columns + j + 1] >= common[(i + 1) * columns + j])) {
            run << changed[qsizetype(j++)];
            inRun = true;
        } else {
            ++i;
            inRun = true;
        }
    }
    if (inRun) {
        runs << run;
    }
    return runs;
}

// The package's models, loaded once for the suite, and the user's data
// folder where the package looks for the CTC models: the real-speech
// cache's models root.
class CustomVocabularyParakeetTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dataHome_ = std::make_unique<QTemporaryDir>();
        const fs::path models = fs::path(dataHome_->path().toStdString()) / "Kestrune" / "Models";
        fs::create_directories(models.parent_path());
        fs::create_directory_symlink(RealSpeechCache::parakeetModelsRoot().toStdString(), models);
        dataHomeOverride_ = std::make_unique<kestrune::test::EnvironmentOverride>(
            "XDG_DATA_HOME", dataHome_->path().toStdString());
    }
    static void TearDownTestSuite() {
        dataHomeOverride_.reset();
        dataHome_.reset();
    }

    static fs::path v3Folder() {
        return fs::path(RealSpeechCache::parakeetModelsRoot().toStdString()) /
               "parakeet-tdt-0.6b-v3";
    }

    // The passage through the sliding-window recognizer as a live stream of
    // one-second buffers; with a vocabulary file, boosted towards it.
    static std::string transcribe(const std::vector<float>& samples,
                                  const std::optional<fs::path>& vocabularyFile) {
        kestrune::SlidingWindowAsrManager manager;
        manager.loadModels(kestrune::AsrModels::load(v3Folder(), std::nullopt,
                                                     kestrune::AsrModelVersion::v3,
                                                     kestrune::ParakeetEncoderPrecision::int8));
        if (vocabularyFile) {
            const kestrune::CustomVocabularyContext::WithCtcModels loaded =
                kestrune::CustomVocabularyContext::loadWithCtcTokens(
                    vocabularyFile->string(), kestrune::CtcModelVariant::ctc06b);
            manager.configureVocabularyBoosting(loaded.vocab, loaded.models);
        }
        manager.startStreaming(kestrune::AudioSource::microphone);
        constexpr std::size_t second = 16000;
        for (std::size_t start = 0; start < samples.size(); start += second) {
            const std::vector<float> chunk(
                samples.begin() + std::ptrdiff_t(start),
                samples.begin() + std::ptrdiff_t(std::min(samples.size(), start + second)));
            manager.streamAudio(kestrune::AudioPCMBuffer::fromChannels(16000, {chunk}).value());
        }
        return manager.finish();
    }

    static inline std::unique_ptr<QTemporaryDir> dataHome_;
    static inline std::unique_ptr<kestrune::test::EnvironmentOverride> dataHomeOverride_;
};

TEST_F(CustomVocabularyParakeetTest, TermsAreWrittenTheUsersWayAndNoOtherWordChanges) {
    ASSERT_TRUE(kestrune::AsrModels::modelsExist(v3Folder(), kestrune::AsrModelVersion::v3,
                                                 kestrune::ParakeetEncoderPrecision::int8))
        << RealSpeechCache::missing({QString::fromStdString(v3Folder().string())}).toStdString();
    ASSERT_TRUE(kestrune::CtcModels::modelsExist(ParakeetCtcModelFolder::folder()))
        << RealSpeechCache::missing(
               {QString::fromStdString(ParakeetCtcModelFolder::folder().string())})
               .toStdString();

    const QTemporaryDir folder;
    QList<SpokenSentence> sentences;
    QString vocabulary;
    for (const TermSentence& entry : termSentences()) {
        sentences << entry.sentence;
        vocabulary += entry.term + QLatin1Char('\n');
    }
    QString error;
    const std::optional<SpokenPassage> passage =
        SpokenPassage::speak(sentences, folder.filePath(QStringLiteral("passage.wav")), error);
    ASSERT_TRUE(passage) << error.toStdString();
    const fs::path vocabularyFile = folder.filePath(QStringLiteral("vocabulary.txt")).toStdString();
    std::ofstream(vocabularyFile) << vocabulary.toStdString();
    const std::vector<float> samples =
        kestrune::AudioConverter().resampleAudioFile(passage->wavPath.toStdString());

    const auto start = std::chrono::steady_clock::now();
    const QString plain = QString::fromStdString(transcribe(samples, std::nullopt));
    const auto plainDone = std::chrono::steady_clock::now();
    const QString boosted = QString::fromStdString(transcribe(samples, vocabularyFile));
    const auto boostedDone = std::chrono::steady_clock::now();
    std::printf("%.1f s of speech: %.1f s without the vocabulary, %.1f s with it\n",
                double(samples.size()) / 16000.0,
                std::chrono::duration<double>(plainDone - start).count(),
                std::chrono::duration<double>(boostedDone - plainDone).count());
    std::printf("without: %s\nwith:    %s\n", qPrintable(plain), qPrintable(boosted));

    QStringList terms;
    for (const TermSentence& entry : termSentences()) {
        terms << plainWord(entry.term);
        const int spoken = occurrences(passage->text, entry.term);
        EXPECT_EQ(occurrences(plain, entry.term), 0)
            << qPrintable(entry.term) << ": Parakeet v3 alone writes it already, so its "
            << "sentence no longer shows what the vocabulary does";
        EXPECT_EQ(occurrences(boosted, entry.term), spoken) << qPrintable(entry.term);
    }
    // What the vocabulary changed is terms only: every other word stays as
    // the recognizer heard it.
    for (const QStringList& run : changedRuns(plainWords(plain), plainWords(boosted))) {
        EXPECT_TRUE(run.size() == 1 && terms.contains(run.front()))
            << "the vocabulary wrote \"" << qPrintable(run.join(QLatin1Char(' ')))
            << "\" where the recognizer heard other words";
    }
    const std::optional<QList<double>> rates =
        wordErrorRates({{passage->text, plain}, {passage->text, boosted}}, error);
    ASSERT_TRUE(rates) << error.toStdString();
    std::printf("word error rate %.3f without the vocabulary, %.3f with it\n", (*rates)[0],
                (*rates)[1]);
    EXPECT_LT((*rates)[1], (*rates)[0]);
}

} // namespace
} // namespace dantrel::test
