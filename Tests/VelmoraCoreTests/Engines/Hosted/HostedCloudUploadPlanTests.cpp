/*
 * Checks how a recording is routed: sent as it is, converted first, or refused. Duration is judged
 * first and is the one ground for refusal here; extension and size then choose between the two
 * ways of sending.
 */
#include "VelmoraCore/Engines/Hosted/HostedCloudUploadPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

using Plan = HostedCloudUploadPlan;

TEST(HostedCloudUploadPlanTest, DecidesByDurationThenExtensionAndSize) {
    const Plan::Limits limits = Plan::Limits::defaultLimits();
    const QString tooLong =
        QStringLiteral("Recording is longer than the 120-minute Dantrel Cloud limit.");
    // Both limits are inclusive: 7,200 s is exactly 120 minutes and 209,715,200 bytes are 200 MiB.
    // NaN needs its own case because every ordered comparison with it is false, so a bare "longer
    // than" test would let it through.
    const struct {
        const char* behaviour;
        const char* extension;
        double duration;
        qint64 size;
        Plan expected;
    } cases[] = {
        {"an m4a at both limits goes directly", "m4a", 7'200, 209'715'200, Plan::uploadDirect()},
        {"one byte more is converted", "m4a", 7'200, 209'715'201, Plan::transcodeFirst()},
        {"half a second too long is refused", "m4a", 7'200.5, 1'000, Plan::reject(tooLong)},
        {"a length that is no number is refused", "m4a", std::nan(""), 1'000,
         Plan::reject(tooLong)},
        {"an endless length is refused", "wav", std::numeric_limits<double>::infinity(), 1,
         Plan::reject(tooLong)},
        {"the extension ignores case", "M4A", 60, 1'000, Plan::uploadDirect()},
        {"a small wav is converted", "wav", 60, 1'000, Plan::transcodeFirst()},
        {"a huge mp3 is converted, not refused", "mp3", 60, 5'000'000'000, Plan::transcodeFirst()},
        {"no extension is converted", "", 60, 1'000, Plan::transcodeFirst()},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Plan::plan(QString::fromLatin1(test.extension), test.duration, test.size, limits),
                  test.expected)
            << test.behaviour;
    }
}

TEST(HostedCloudUploadPlanTest, TheRefusalNamesTheLimitInWholeMinutes) {
    Plan::Limits limits;
    // This is 5,454 s. The text says 90, so the minutes are cut off and not rounded.
    limits.maxDuration = 90.9 * 60;
    EXPECT_EQ(Plan::plan(QStringLiteral("m4a"), 6'000, 1, limits).rejectionReason(),
              QStringLiteral("Recording is longer than the 90-minute Dantrel Cloud limit."));
    // Replaces the set of extensions, so m4a loses direct upload while "WAV" matches the
    // lower-case entry.
    limits.directUploadExtensions = {QStringLiteral("wav")};
    EXPECT_EQ(Plan::plan(QStringLiteral("WAV"), 60, 1, limits), Plan::uploadDirect());
    EXPECT_EQ(Plan::plan(QStringLiteral("m4a"), 60, 1, limits), Plan::transcodeFirst());
}

} // namespace
} // namespace velmora
