#include "VelmoraCore/Platform/Audio/MeetingLiveLevelWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velmora {
namespace {

constexpr float amplitude = 0.4F;
constexpr double frequency = 440;

// One continuous tone, cut into blocks of the sizes a sound server hands
// over: the phase goes on from one block to the next.
class Tone {
public:
    explicit Tone(MeetingLiveAudioFormat format) : format_(format) {}

    MeetingLiveAudioBuffer next(std::size_t frames, float gain = 1.0F) {
        MeetingLiveAudioBuffer buffer{.format = format_, .interleavedSamples = {}};
        for (std::size_t frame = 0; frame < frames; ++frame, ++position_) {
            const double phase =
                2 * std::numbers::pi * frequency * double(position_) / format_.sampleRate;
            for (std::uint32_t channel = 0; channel < format_.channelCount; ++channel) {
                buffer.interleavedSamples.push_back(gain * amplitude * float(std::sin(phase)));
            }
        }
        return buffer;
    }

private:
    MeetingLiveAudioFormat format_;
    std::size_t position_ = 0;
};

std::size_t framesIn(double sampleRate, double seconds) {
    return std::size_t(std::lround(sampleRate * seconds));
}

TEST(MeetingLiveLevelWindowTest, ReadsTheToneAtEveryBlockWhateverItsSizeAndRate) {
    for (const MeetingLiveAudioFormat format :
         {MeetingLiveAudioFormat{44100, 1}, MeetingLiveAudioFormat{48000, 2},
          MeetingLiveAudioFormat{16000, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << format.sampleRate << " Hz, " << format.channelCount << " channels");
        MeetingLiveLevelWindow window;
        Tone tone(format);
        // The window fills first, then blocks from one frame to a third of a
        // second follow, as a sound server hands them over.
        window.add(tone.next(framesIn(format.sampleRate, 0.05)));
        for (const double seconds : {0.3, 0.0001, 0.02, 0.002, 0.0, 0.01, 0.25, 0.00005}) {
            const std::size_t frames =
                std::max<std::size_t>(1, framesIn(format.sampleRate, seconds));
            const MeetingLiveSourceLevel level = window.add(tone.next(frames));
            SCOPED_TRACE(testing::Message() << frames << " frames");
            EXPECT_NEAR(level.rms, amplitude / std::numbers::sqrt2_v<float>, 0.01F);
            EXPECT_NEAR(level.peak, amplitude, 0.01F);
        }
    }
}

TEST(MeetingLiveLevelWindowTest, CountsOnlyTheLastFiftyMilliseconds) {
    const MeetingLiveAudioFormat format{44100, 1};
    MeetingLiveLevelWindow window;
    Tone tone(format);

    // Before the window is full, what arrived so far counts.
    EXPECT_NEAR(window.add(tone.next(441)).peak, amplitude, 0.01F);

    // A loud second, then the same tone a tenth as loud: 25 ms later half the
    // window is loud still, and after 50 ms none of it.
    window.add(tone.next(44100));
    const MeetingLiveSourceLevel half = window.add(tone.next(framesIn(44100, 0.025), 0.1F));
    EXPECT_NEAR(half.peak, amplitude, 0.01F);
    const float halfLoud = std::sqrt((1.0F + 0.01F) / 2) * amplitude / std::numbers::sqrt2_v<float>;
    EXPECT_NEAR(half.rms, halfLoud, 0.01F);
    const MeetingLiveSourceLevel quiet = window.add(tone.next(framesIn(44100, 0.025), 0.1F));
    EXPECT_NEAR(quiet.peak, 0.1F * amplitude, 0.002F);

    // Another format starts again rather than mixing two sources' frames.
    const MeetingLiveSourceLevel otherFormat =
        window.add({.format = {48000, 2}, .interleavedSamples = {0.5F, -0.5F}});
    EXPECT_FLOAT_EQ(otherFormat.rms, 0.5F);
    EXPECT_FLOAT_EQ(otherFormat.peak, 0.5F);

    window.clear();
    EXPECT_FLOAT_EQ(window.add({.format = {48000, 2}, .interleavedSamples = {0.1F, 0.1F}}).peak,
                    0.1F);
}

} // namespace
} // namespace velmora
