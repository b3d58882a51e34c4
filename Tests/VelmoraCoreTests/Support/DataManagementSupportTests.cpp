/*
 * Pins how formattedByteCount turns a byte count into text: the unit and rounding it picks, the
 * ends of the qint64 range, and its independence from the default locale and from other threads
 * calling it at the same time.
 */
#include "VelmoraCore/Support/DataManagementSupport.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(DataManagementSupportTests, FormatsByteCountsInAdaptiveDecimalUnits) {
    // Kilobytes are whole, megabytes keep at most one decimal and gigabytes at most two, with
    // trailing zeros dropped. The unit depends on the rounded value: 999,950,000 bytes is 999.95
    // MB, which would round to 1,000 MB and so reads 1 GB. Ties go up, as 1.205 GB does to 1.21,
    // and -400 rounds to zero without keeping its minus sign.
    const std::pair<qint64, QString> cases[] = {
        {0, "0 KB"},
        {400, "0 KB"},
        {500, "1 KB"},
        {1'000, "1 KB"},
        {1'499, "1 KB"},
        {1'500, "2 KB"},
        {820'400, "820 KB"},
        {999'499, "999 KB"},
        // Rounds to 1,000 KB and so moves up to megabytes.
        {999'500, "1 MB"},
        {1'000'000, "1 MB"},
        {1'500'000, "1.5 MB"},
        {12'400'000, "12.4 MB"},
        {12'449'999, "12.4 MB"},
        {999'949'999, "999.9 MB"},
        {999'950'000, "1 GB"},
        {1'000'000'000, "1 GB"},
        {1'250'000'000, "1.25 GB"},
        {1'205'000'000, "1.21 GB"},
        {12'340'000'000, "12.34 GB"},
        // No unit beyond gigabytes.
        {5'000'000'000'000, "5,000 GB"},
        {-1'500'000, "-1.5 MB"},
        {-400, "0 KB"},
    };
    for (const auto& [byteCount, expected] : cases) {
        EXPECT_EQ(DataManagementSupport::formattedByteCount(byteCount), expected) << byteCount;
    }
}

TEST(DataManagementSupportTests, ExtremeCountsStayWellFormed) {
    EXPECT_EQ(DataManagementSupport::formattedByteCount(std::numeric_limits<qint64>::max()),
              "9,223,372,036.85 GB");
    // The magnitude of the minimum is one more than qint64 can hold, so negating it as a qint64
    // would overflow.
    EXPECT_EQ(DataManagementSupport::formattedByteCount(std::numeric_limits<qint64>::min()),
              "-9,223,372,036.85 GB");
}

TEST(DataManagementSupportTests, TextDoesNotFollowTheProcessLocale) {
    // A default-constructed QLocale copies the current default, which lets the test put it back.
    // The default is shared by the whole process, so it is restored before the check; German would
    // write the number as 1,5.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = DataManagementSupport::formattedByteCount(1'500'000);
    QLocale::setDefault(previous);
    EXPECT_EQ(text, "1.5 MB");
}

TEST(DataManagementSupportTests, SharedFormatterServesManyThreadsAtOnce) {
    // The vector has its full size before any thread starts, so each thread writes its own element
    // and nothing reallocates. The joins below must come before the results are read.
    std::vector<QString> results(8);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < results.size(); ++index) {
        threads.emplace_back([&results, index] {
            for (int repeat = 0; repeat < 200; ++repeat) {
                results[index] = DataManagementSupport::formattedByteCount(12'400'000);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const QString& result : results) {
        EXPECT_EQ(result, "12.4 MB");
    }
}

} // namespace
} // namespace velmora
