/*
 * Exercises a sample buffer that serves one numbered session at a time. Once more than a second of
 * audio is unprocessed, a snapshot copies out the whole content; marking a count as processed
 * restarts that wait without removing samples. Calls carry a generation and take effect just when
 * it is the one being served, while beginSession, finish and invalidateAndClear move the buffer on
 * to a later one.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingAudioBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using Samples = std::vector<float>;

// 0, 1, 2, … so a slice shows where it came from.
Samples ramp(std::size_t count, float first = 0.0F) {
    Samples samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

class StreamingAudioBufferTest : public testing::Test {
protected:
    // 1,000 samples per second, room for 3 seconds, serving generation 1.
    void SetUp() override { ASSERT_TRUE(buffer_.beginSession(1)); }

    StreamingAudioBuffer buffer_{1'000, 3'000};
};

TEST_F(StreamingAudioBufferTest, AWindowNeedsMoreThanOneSecondBeyondTheLastOne) {
    buffer_.append(ramp(1'000), 1);
    EXPECT_EQ(buffer_.snapshotIfReady(1), std::nullopt) << "exactly one second";
    buffer_.append(ramp(1, 1'000), 1);
    EXPECT_EQ(buffer_.snapshotIfReady(1), ramp(1'001));

    // The snapshot left its samples in place, so after the next append 2,001 held minus 1,001
    // processed is exactly 1,000, still not enough.
    buffer_.markProcessed(1'001, 1);
    buffer_.append(ramp(1'000, 1'001), 1);
    EXPECT_EQ(buffer_.snapshotIfReady(1), std::nullopt);
    buffer_.append(ramp(1, 2'001), 1);
    EXPECT_EQ(buffer_.snapshotIfReady(1), ramp(2'002)) << "the whole buffer";
}

TEST_F(StreamingAudioBufferTest, KeepsTheNewestSamplesAndLowersTheProcessedCountWhenFull) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.StreamingWhisper"));
    buffer_.append(ramp(3'000), 1);
    buffer_.markProcessed(500, 1);
    // 4,000 samples would exceed the cap of 3,000, so values 0 to 999 go and the processed count
    // of 500 drops with them, stopping at zero.
    buffer_.append(ramp(1'000, 3'000), 1);

    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages().value(0).second,
              "Streaming buffer exceeded cap — trimmed 1000 samples from front");
    // The processed count fell to 0, so the buffer is ready at once.
    EXPECT_EQ(buffer_.snapshotIfReady(1), ramp(3'000, 1'000));
}

TEST_F(StreamingAudioBufferTest, OperationsOfAnotherGenerationChangeNothing) {
    buffer_.append(ramp(1'500), 1);
    buffer_.append(ramp(9), 2);
    // Had this counted, nothing would be unprocessed and the last snapshot below would be nullopt;
    // the nine foreign samples would have made it longer.
    buffer_.markProcessed(1'500, 0);

    EXPECT_EQ(buffer_.snapshotIfReady(2), std::nullopt);
    EXPECT_EQ(buffer_.takeSamples(2), Samples{});
    EXPECT_EQ(buffer_.finish(2, 3), std::nullopt);
    buffer_.invalidateAndClear(0, 3);
    EXPECT_EQ(buffer_.snapshotIfReady(1), ramp(1'500));
}

TEST_F(StreamingAudioBufferTest, GenerationsOnlyMoveForward) {
    buffer_.append(ramp(1'500), 1);
    EXPECT_FALSE(buffer_.beginSession(1)) << "the generation it serves";
    EXPECT_FALSE(buffer_.beginSession(0));
    EXPECT_EQ(buffer_.finish(1, 1), std::nullopt) << "the next generation must be later";
    EXPECT_EQ(buffer_.snapshotIfReady(1), ramp(1'500)) << "content kept";

    EXPECT_EQ(buffer_.finish(1, 2), ramp(1'500));
    EXPECT_EQ(buffer_.finish(1, 2), std::nullopt) << "finishing twice";
    EXPECT_EQ(buffer_.takeSamples(2), Samples{}) << "serving the next generation, empty";

    EXPECT_TRUE(buffer_.beginSession(5));
    buffer_.append(ramp(1'500), 5);
    buffer_.invalidateAndClear(5, 6);
    // An engaged but empty result, unlike nullopt, shows that generation 6 is being served and the
    // 1,500 samples are gone.
    EXPECT_EQ(buffer_.finish(6, 7), Samples{});
}

TEST_F(StreamingAudioBufferTest, TakingSamplesEmptiesTheBufferAndKeepsTheGeneration) {
    buffer_.append(ramp(700), 1);
    EXPECT_EQ(buffer_.takeSamples(1), ramp(700));
    EXPECT_EQ(buffer_.takeSamples(1), Samples{});
    buffer_.append(ramp(5, 700), 1);
    EXPECT_EQ(buffer_.takeSamples(1), ramp(5, 700));
}

TEST_F(StreamingAudioBufferTest, ANewSessionStartsEmpty) {
    buffer_.append(ramp(2'500), 1);
    // If this count outlived the session, the 1,001 samples appended below would fall short of
    // 2,500 and no window would come.
    buffer_.markProcessed(2'500, 1);
    ASSERT_TRUE(buffer_.beginSession(2));
    buffer_.append(ramp(1'001), 2);
    EXPECT_EQ(buffer_.snapshotIfReady(2), ramp(1'001));
}

} // namespace
} // namespace velmora
