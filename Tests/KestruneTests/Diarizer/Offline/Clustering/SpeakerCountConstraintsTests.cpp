/*
 * Checks how an optional exact count, minimum and maximum are turned into one consistent speaker
 * range for a given number of embeddings. A table of cases compares the resolved range and the
 * warnings, and a second test fixes the text of the log line that reports the range.
 */
#include "Kestrune/Diarizer/Offline/Clustering/SpeakerCountConstraints.h"
#include "Support/RecordingLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// One row of the table. warnings is compared as a whole, so an empty list demands that none is
// logged.
struct ResolveCase {
    std::int64_t numEmbeddings;
    std::optional<std::int64_t> numSpeakers;
    std::optional<std::int64_t> minSpeakers;
    std::optional<std::int64_t> maxSpeakers;
    SpeakerCountConstraints expected;
    std::vector<std::string> warnings;
};

TEST(SpeakerCountConstraintsTests, ResolvesOneConsistentRange) {
    // Expected values read count, minimum, maximum. Bounds are kept between 1 and the number of
    // embeddings, so 4 speakers for 2 embeddings become 2. When both bounds meet, the count is
    // filled in too, as for 5 and 3, which end as {3, 3, 3}.
    const std::vector<ResolveCase> cases{
        {10, 3, {}, {}, {3, 3, 3}, {}},
        {10, {}, {}, {}, {std::nullopt, 1, 10}, {}},
        {10, {}, 2, {}, {std::nullopt, 2, 10}, {}},
        {10, {}, 5, 3, {3, 3, 3}, {"minSpeakers (5) > maxSpeakers (3); clamping minSpeakers to 3"}},
        {2, 4, {}, {}, {2, 2, 2}, {}},
        {0, {}, {}, {}, {1, 1, 1}, {}},
        {10, 0, {}, {}, {1, 1, 1}, {}},
        {10, {}, -4, 0, {1, 1, 1}, {}},
    };
    for (const ResolveCase& c : cases) {
        // Installed anew for each case, so that only its own entries are compared.
        const auto installation = test::RecordingLogSink::install();
        const SpeakerCountConstraints resolved = SpeakerCountConstraints::resolve(
            c.numEmbeddings, c.numSpeakers, c.minSpeakers, c.maxSpeakers);
        EXPECT_EQ(resolved, c.expected) << c.numEmbeddings;
        std::vector<std::string> warnings;
        for (const test::RecordedLogEntry& entry : installation.sink().entries()) {
            // resolve also logs the range itself, which is not a warning and has to be left out.
            if (entry.level == LogLevel::warning) {
                warnings.push_back(entry.message);
            }
        }
        EXPECT_EQ(warnings, c.warnings) << c.numEmbeddings;
    }
}

TEST(SpeakerCountConstraintsTests, LogsTheResolvedRange) {
    const auto installation = test::RecordingLogSink::install();
    SpeakerCountConstraints::resolve(10, {}, 2, {});
    SpeakerCountConstraints::resolve(10, 3, {}, {});
    // An open count is printed as nil, while a given count shows up as both bounds.
    EXPECT_THAT(installation.sink().messages("KMeansClustering"),
                ElementsAre("Resolved constraints: numSpeakers=nil, min=2, max=10",
                            "Resolved constraints: numSpeakers=3, min=3, max=3"));
}

} // namespace
} // namespace kestrune
