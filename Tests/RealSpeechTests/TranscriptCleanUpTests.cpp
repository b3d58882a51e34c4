// The clean-up that follows the engine in every dictation, run on what real
// weights heard: it may capitalise, punctuate, drop filler words and reshape
// the text into bullets, but it keeps every other word and every number.
#include "DictationTake.h"
#include "LocalDictation.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Text/SmartTranscriptionSupport.h"
#include "VelmoraCore/Text/TextProcessor.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace dantrel::test {
namespace {

using velmora::TextProcessingOptions;

// A take and its reference once the filler words are gone.
struct CleanUpTake {
    SpokenSentence sentence;
    // The reference for variants that drop fillers; it equals the sentence's own text except in
    // the take written with um and uh.
    QString withoutFillers;
};

QList<CleanUpTake> englishTakes() {
    QList<CleanUpTake> takes;
    for (const SpokenSentence& sentence : SpokenSentence::englishDictation()) {
        takes.append({sentence, sentence.text});
    }
    // whisper keeps these fillers as it hears them from espeak-ng.
    takes.append({{QStringLiteral("So, um, the total comes to $42, uh, including tax."),
                   QStringLiteral("en-us"), 140},
                  QStringLiteral("So, the total comes to $42, including tax.")});
    return takes;
}

// A model and the takes it hears in one language (absent: detected).
struct CleanUpRun {
    const char* model;
    std::optional<QString> language;
    QList<CleanUpTake> takes;
};

// One way the text leaves the dictation, and the reference it is judged by.
struct Variant {
    const char* name;
    QString text;
    // Picks the reference for the error rate and turns on the search for leftover fillers; false
    // does not demand that fillers are still there.
    bool fillersGone;
};

// Digit runs in order of appearance: "555-1234" gives "555" and "1234". Comparing two such lists
// catches a number that was lost, added, split or moved, but not one spelled in words.
std::vector<std::string> numbersIn(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    std::vector<std::string> numbers;
    for (auto match = digits.globalMatch(text); match.hasNext();) {
        numbers.push_back(match.next().captured().toStdString());
    }
    return numbers;
}

// Skips bullet marks, quotes and digits, so "- So" gives S. Text without a letter gives a null
// QChar, which is not upper case, so the caller's check fails.
QChar firstLetter(const QString& text) {
    for (const QChar character : text) {
        if (character.isLetter()) {
            return character;
        }
    }
    return {};
}

// The word boundaries keep "sum" and "umbrella" from counting, while "Um," at the start of a
// sentence does.
std::vector<std::string> fillersIn(const QString& text) {
    static const QRegularExpression filler(QStringLiteral("\\b(um|uh)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::vector<std::string> found;
    for (auto match = filler.globalMatch(text); match.hasNext();) {
        found.push_back(match.next().captured().toStdString());
    }
    return found;
}

// Each variant is measured against the raw transcript's own error rate, not against a perfect
// score, so a word the model misheard is not blamed on the clean-up.
TEST(TranscriptCleanUpTest, CleanUpOfRealTranscriptsLosesNoWordsOrNumbers) {
    const SpokenSentence& german = SpokenSentence::german();
    const CleanUpRun runs[] = {
        {"ggml-tiny.en", QStringLiteral("en"), englishTakes()},
        {"ggml-base.en", QStringLiteral("en"), englishTakes()},
        {"ggml-base", std::nullopt, {{german, german.text}}},
    };
    const QTemporaryDir folder;
    for (const CleanUpRun& run : runs) {
        const char* const model = run.model;
        const QString id = QString::fromLatin1(model);
        SCOPED_TRACE(model);
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(id), RealSpeechCache::python());
        const LocalDictation dictation(id);
        ASSERT_TRUE(dictation.setUpError().isEmpty()) << dictation.setUpError().toStdString();
        for (qsizetype index = 0; index < run.takes.size(); ++index) {
            const CleanUpTake& take = run.takes[index];
            SCOPED_TRACE(take.sentence.text.toStdString());
            const QString path = folder.filePath(id + QStringLiteral("-%1.wav").arg(index));
            ASSERT_TRUE(DictationTake::spoken(take.sentence, path));
            const auto transcribed = dictation.transcribe(path, run.language);
            const QString& raw = transcribed.result.text;
            // The settings the dictation itself uses, with one option forced on, so filler removal
            // is tested beside the rest of the usual processing.
            TextProcessingOptions options =
                TextProcessingOptions::fromUserDefaults(dictation.settings());
            options.removeFillerWords = true;
            const QString withoutFillers =
                velmora::TextProcessor::process(transcribed.voice.text, options);
            // The order matters: the variant at index i is scored by the pair at i + 2. Smart mode
            // gets the settings' options without the filler override, yet is held to the
            // filler-free reference too.
            const Variant variants[] = {
                {"dictation", transcribed.processedText, false},
                {"fillers removed", withoutFillers, true},
                {"smart mode without a model",
                 velmora::SmartTranscriptionSupport::applyLocalCleanup(
                     raw, TextProcessingOptions::fromUserDefaults(dictation.settings())),
                 true},
                {"bullets",
                 velmora::TextProcessor::applyOutputFormat(transcribed.processedText,
                                                           QStringLiteral("bullets")),
                 false},
                {"markdown",
                 velmora::TextProcessor::applyOutputFormat(transcribed.processedText,
                                                           QStringLiteral("markdown")),
                 false},
            };
            // The first two pairs are the baselines, raw text against the sentence and against its
            // filler-free form. The five variants follow, so a single scoring call returns seven
            // rates.
            QList<std::pair<QString, QString>> pairs{{take.sentence.text, raw},
                                                     {take.withoutFillers, raw}};
            for (const Variant& variant : variants) {
                pairs.append(
                    {variant.fillersGone ? take.withoutFillers : take.sentence.text, variant.text});
            }
            QString error;
            const auto rates = wordErrorRates(pairs, error);
            ASSERT_TRUE(rates.has_value()) << error.toStdString();
            for (qsizetype at = 0; at < std::ssize(variants); ++at) {
                const Variant& variant = variants[at];
                SCOPED_TRACE(variant.name);
                // If the model keeps both fillers of the $42 sentence, raw text has two extra
                // words against a filler-free reference of eight, counting $42 as one: 0.25
                // before, and 0 once they are removed.
                const double before = rates->at(variant.fillersGone ? 1 : 0);
                const double after = rates->at(at + 2);
                std::printf("%s take %lld %s: WER %.3f -> %.3f | %s\n", model,
                            static_cast<long long>(index + 1), variant.name, before, after,
                            qPrintable(variant.text));
                // One-sided, since clean-up may lower the rate. The slack is below one word in any
                // reference shorter than 100 words: one more error in eight words adds 0.125.
                EXPECT_LE(after, before + 0.01) << variant.text.toStdString();
                // Compared with the raw text, not the sentence, so a misheard number passes as
                // long as it is kept. List numbering added by a format would fail here.
                EXPECT_EQ(numbersIn(variant.text), numbersIn(raw)) << variant.text.toStdString();
                EXPECT_TRUE(firstLetter(variant.text).isUpper()) << variant.text.toStdString();
                // Must come before back(), which may not be called on an empty string.
                ASSERT_FALSE(variant.text.isEmpty());
                EXPECT_TRUE(variant.text.back() == u'.' || variant.text.back() == u'!' ||
                            variant.text.back() == u'?')
                    << variant.text.toStdString();
                // The rate check alone would pass text that kept its fillers, as the baseline
                // contains them too; this is what proves they are gone.
                if (variant.fillersGone) {
                    EXPECT_TRUE(fillersIn(variant.text).empty()) << variant.text.toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace dantrel::test
