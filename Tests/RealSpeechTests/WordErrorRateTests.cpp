// The measure every real-speech judgement uses: what it forgives and what it
// counts, so a figure means the same for Dantrel and for the references.
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/WordErrorRate.h"

#include <gtest/gtest.h>

namespace {

struct RateCase {
    const char* reference;
    const char* hypothesis;
    double rate;
};

TEST(WordErrorRateTest, PunctuationCaseAndDigitGroupingAreNotErrorsButWordsAre) {
    ASSERT_REAL_SPEECH_READY(dantrel::test::RealSpeechCache::python());
    const RateCase cases[] = {
        {"Call me at 555-1234, please.", "call me at 5551234 please", 0.0},
        {"It's 10 o'clock.", "It's 10 o'clock", 0.0},
        {"Send the report to Margaret.", "Send the report tomorrow.", 0.4},
        {"one two three four", "one two four", 0.25},
        {"one two", "", 1.0},
        {"Guten Morgen, Schwester.", "guten morgen schwester", 0.0},
    };
    QList<std::pair<QString, QString>> pairs;
    for (const RateCase& entry : cases) {
        pairs.append({QString::fromUtf8(entry.reference), QString::fromUtf8(entry.hypothesis)});
    }
    QString error;
    const auto rates = dantrel::test::wordErrorRates(pairs, error);
    ASSERT_TRUE(rates.has_value()) << error.toStdString();
    for (qsizetype index = 0; index < pairs.size(); ++index) {
        EXPECT_NEAR(rates->at(index), cases[index].rate, 1e-6) << cases[index].reference;
    }
}

} // namespace
