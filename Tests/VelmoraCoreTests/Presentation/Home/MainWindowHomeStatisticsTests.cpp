#include "VelmoraCore/Presentation/Home/MainWindowHomeStatistics.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

TEST(MainWindowHomeStatistics, WordsPerMinuteAndDurationsFromTheTotals) {
    EXPECT_EQ(MainWindowHomeStatistics::make(1, 150, 90, 90),
              (MainWindowHomeStatistics{"1", "150", "1m", "100", "1m"}));
    EXPECT_EQ(MainWindowHomeStatistics::make(3, 1234567, 7200, 2400),
              (MainWindowHomeStatistics{"3", "1234567", "2.0h", "10288", "40m"}));
    // Records without a duration: no rate, no time.
    EXPECT_EQ(MainWindowHomeStatistics::make(2, 40, 0, 0),
              (MainWindowHomeStatistics{"2", "40", "0s", "0", "0s"}));
}

TEST(MainWindowHomeStatistics, NonFiniteDurationsCountAsZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double duration : {nan, infinity, -infinity}) {
        const MainWindowHomeStatistics statistics =
            MainWindowHomeStatistics::make(2, 40, duration, duration);
        EXPECT_EQ(statistics, (MainWindowHomeStatistics{"2", "40", "0s", "0", "0s"})) << duration;
    }
}

// A failed take is listed with its length but holds no words: it is no
// dictation, so it changes neither the count nor the time or the averages.
TEST(MainWindowHomeStatistics, FailedTakesAreNoDictations) {
    const auto entry = [](double duration, qint64 words) {
        return TranscriptionRecordListEntry{QUuid::createUuid(), 0, duration, words, false};
    };
    const QList<TranscriptionRecordListEntry> dictations{entry(60, 120), entry(30, 30)};
    const QList<TranscriptionRecordListEntry> withFailures =
        dictations + QList{entry(45, 0), entry(0, 0)};
    EXPECT_EQ(MainWindowHomeStatistics::dictationCount(withFailures), 2);
    EXPECT_EQ(MainWindowHomeStatistics::of(withFailures), MainWindowHomeStatistics::of(dictations));
    EXPECT_EQ(MainWindowHomeStatistics::of(withFailures),
              (MainWindowHomeStatistics{"2", "150", "1m", "100", "45s"}));
    EXPECT_EQ(MainWindowHomeStatistics::dictationCount({entry(45, 0)}), 0);
}

} // namespace
} // namespace velmora
