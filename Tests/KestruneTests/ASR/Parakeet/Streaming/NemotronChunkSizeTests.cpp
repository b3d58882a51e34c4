/*
 * Checks the table that ties a chunk size to its number of milliseconds, its repository and its
 * subdirectory, and the lookup from a number back to a size. The lookup must be exact and give
 * nothing for other numbers.
 */
#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkSize.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(NemotronChunkSizeTests, EachSizeNamesItsRepositoryAndSubdirectory) {
    struct Row {
        NemotronChunkSize size;
        std::int64_t rawValue;
        Repo repo;
        const char* subdirectory;
    };
    const Row rows[] = {
        {NemotronChunkSize::ms2240, 2240, Repo::nemotronStreaming2240, "nemotron_coreml_2240ms"},
        {NemotronChunkSize::ms1120, 1120, Repo::nemotronStreaming1120, "nemotron_coreml_1120ms"},
        {NemotronChunkSize::ms560, 560, Repo::nemotronStreaming560, "nemotron_coreml_560ms"},
    };
    // Asserted, not just expected, because the loop indexes both lists by the length of one. The
    // comparison by index also fixes the order, longest chunk first.
    ASSERT_EQ(allNemotronChunkSizes.size(), std::size(rows));
    for (std::size_t index = 0; index < std::size(rows); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.subdirectory);
        EXPECT_EQ(allNemotronChunkSizes[index], row.size);
        EXPECT_EQ(toRawValue(row.size), row.rawValue);
        EXPECT_EQ(nemotronChunkSizeFromRawValue(row.rawValue), row.size);
        EXPECT_EQ(repo(row.size), row.repo);
        EXPECT_EQ(subdirectory(row.size), row.subdirectory);
        // The subdirectory is the set's place in its repository on the hub.
        EXPECT_EQ(subPath(row.repo), row.subdirectory);
    }
}

TEST(NemotronChunkSizeTests, OtherNumbersAreNoChunkSize) {
    // 2239 and 561 miss a valid size by one, so rounding to the nearest size would be caught, as
    // would ignoring the sign of -560.
    for (const std::int64_t rawValue : {0, 1000, 2239, 561, -560}) {
        EXPECT_EQ(nemotronChunkSizeFromRawValue(rawValue), std::nullopt) << rawValue;
    }
}

} // namespace
} // namespace kestrune
