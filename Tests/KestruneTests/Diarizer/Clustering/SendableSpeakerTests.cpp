/*
 * Checks how a Speaker becomes a SendableSpeaker: the text id is turned into a signed 64-bit
 * number, or into a hash when it is no such number, and the other values are carried over. One
 * helper builds the speakers and the other repeats the hash rule, so expected ids are worked out
 * at run time. The last two tests build the sendable form directly to pin down its label, equality
 * and hash.
 */
#include "Kestrune/Diarizer/Clustering/SendableSpeaker.h"
#include "Kestrune/Diarizer/Clustering/Speaker.h"
#include "Support/ManualWallClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace kestrune {
namespace {

using test::ManualWallClock;

Speaker speakerWithId(const std::string& id, const ManualWallClock& clock) {
    return Speaker(id, "Name " + id, {3, 4}, 2.5f, std::nullopt, std::nullopt, false, clock);
}

// std::hash results differ between standard libraries, so no literal can be expected here. The
// mask clears the top bit: a hash with all 64 bits set becomes 9223372036854775807, not -1.
std::int64_t hashFallback(const std::string& id) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(std::hash<std::string>()(id)) &
                                     std::numeric_limits<std::int64_t>::max());
}

TEST(SendableSpeakerTests, DecimalIdsBecomeTheirNumbers) {
    const ManualWallClock clock;
    // One sign and leading zeros are accepted, up to the largest 64-bit value.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"7", 7},
        {"+7", 7},
        {"-3", -3},
        {"07", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& [id, number] : cases) {
        EXPECT_EQ(speakerWithId(id, clock).toSendable().id(), number) << id;
    }
}

TEST(SendableSpeakerTests, OtherIdsFallBackToTheirNonNegativeHash) {
    const ManualWallClock clock;
    // 9223372036854775808 is one past the largest signed value, so it is hashed, not clamped.
    for (const char* id :
         {"", "7a", "speaker", "+", "-", "12345678901234567890", "9223372036854775808", "+-3"}) {
        const SendableSpeaker sendable = speakerWithId(id, clock).toSendable();
        EXPECT_GE(sendable.id(), 0) << id;
        EXPECT_EQ(sendable.id(), hashFallback(id)) << id;
    }
}

TEST(SendableSpeakerTests, CopiesTheSpeakersValues) {
    ManualWallClock clock;
    Speaker speaker = speakerWithId("4", clock);
    // Moving the clock first sets updatedAt apart from createdAt, so mixing them up would show.
    clock.advance(std::chrono::seconds(3));
    speaker.updatedAt = clock.now();
    const SendableSpeaker sendable(speaker);
    EXPECT_EQ(sendable.name(), "Name 4");
    EXPECT_EQ(sendable.duration(), 2.5f);
    EXPECT_EQ(sendable.mainEmbedding(), speaker.currentEmbedding);
    EXPECT_EQ(sendable.createdAt(), speaker.createdAt);
    EXPECT_EQ(sendable.updatedAt(), speaker.updatedAt);
}

TEST(SendableSpeakerTests, LabelIsTheNameOrTheNumberedFallback) {
    const SendableSpeaker unnamed(12, "", 0, {}, {}, {});
    EXPECT_EQ(unnamed.label(), "Speaker #12");
    const SendableSpeaker named(12, "Ana", 0, {}, {}, {});
    EXPECT_EQ(named.label(), "Ana");
}

TEST(SendableSpeakerTests, EqualityNeedsIdAndNameWhileTheHashUsesTheId) {
    const SendableSpeaker first(5, "Ana", 1, {1}, {}, {});
    const SendableSpeaker renamed(5, "Bo", 1, {1}, {}, {});
    // Duration and embedding differ from the first, yet the two compare equal.
    const SendableSpeaker other(5, "Ana", 9, {2}, {}, {});
    EXPECT_NE(first, renamed);
    EXPECT_EQ(std::hash<SendableSpeaker>()(first), std::hash<SendableSpeaker>()(renamed));
    EXPECT_EQ(first, other);
}

} // namespace
} // namespace kestrune
