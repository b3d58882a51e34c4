#include "VelmoraCore/Audio/Capture/AudioChannelProjectionError.h"
#include "VelmoraCore/Audio/Capture/AudioChannelProjector.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
namespace {

using Kind = AudioSourceHealth::Kind;

constexpr double sampleRate = 48000.0;

QList<float> constant(qsizetype frames, float value) {
    return QList<float>(frames, value);
}

QList<float> sine(qsizetype frames, float amplitude) {
    QList<float> samples(frames);
    for (qsizetype frame = 0; frame < frames; ++frame) {
        samples[frame] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                                 double(frame) / sampleRate));
    }
    return samples;
}

AudioPCMBuffer buffer(const QList<QList<float>>& channels) {
    return AudioPCMBuffer::fromChannels(sampleRate, channels);
}

double exactRms(const QList<float>& samples) {
    double sum = 0.0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return samples.isEmpty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

struct MeasurementCase {
    std::string name;
    QList<QList<float>> channels;
    std::vector<AudioChannelActivity> expected; // rms compared within 1e-5
    float level;
};

TEST(AudioChannelProjectorTest, MeasuresEachChannelAndTheLevel) {
    // 4800 frames of a 0.5 sine hold whole periods, so the RMS is 0.5 / sqrt 2.
    const QList<float> halfSine = sine(4800, 0.5F);
    QList<float> nearlyFull = constant(100, 0.1F);
    nearlyFull[17] = -0.98F;
    // An odd length takes the sixteen-wide, four-wide and one-by-one paths.
    const QList<float> oddSine = sine(1031, 0.25F);
    const std::vector<MeasurementCase> cases{
        {"full scale clips", {constant(256, 1.0F)}, {{1, 1.0F, 1.0F, true, true}}, 1.0F},
        {"an eighth of full scale",
         {constant(256, 0.125F)},
         {{1, 0.125F, 0.125F, true, false}},
         0.625F},
        {"silent left, sine right",
         {constant(4800, 0.0F), halfSine},
         {{1, 0.0F, 0.0F, false, false}, {2, 0.35355339F, 0.5F, true, false}},
         1.0F},
        {"a negative peak of exactly 0.98 clips",
         {nearlyFull},
         {{1, float(exactRms(nearlyFull)), 0.98F, true, true}},
         std::min(float(exactRms(nearlyFull)) * 5.0F, 1.0F)},
        {"an RMS of exactly 0.0001 is not active",
         {constant(1, 0.0001F)},
         {{1, 0.0001F, 0.0001F, false, false}},
         0.0005F},
        {"every summing path",
         {oddSine},
         {{1, float(exactRms(oddSine)), 0.25F, true, false}},
         float(exactRms(oddSine)) * 5.0F},
        {"no frames", {QList<float>(), QList<float>()}, {}, 0.0F},
        {"no channels", {}, {}, 0.0F},
    };
    for (const MeasurementCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AudioPCMBuffer input = buffer(testCase.channels);
        const QList<AudioChannelActivity> activities = AudioChannelProjector::diagnostics(input);
        ASSERT_EQ(activities.size(), qsizetype(testCase.expected.size()));
        for (qsizetype index = 0; index < activities.size(); ++index) {
            const AudioChannelActivity& actual = activities[index];
            const AudioChannelActivity& expected = testCase.expected[std::size_t(index)];
            EXPECT_EQ(actual.index, expected.index);
            EXPECT_NEAR(actual.rms, expected.rms, 1e-5);
            EXPECT_NEAR(actual.peak, expected.peak, 2e-3);
            EXPECT_EQ(actual.isActive, expected.isActive);
            EXPECT_EQ(actual.isClipping, expected.isClipping);
        }
        EXPECT_NEAR(AudioChannelProjector::captureLevel(input), testCase.level, 1e-5);
    }
}

AudioChannelActivity activity(qint64 index, bool active, bool clipping = false) {
    return AudioChannelActivity{index, active ? 0.2F : 0.0F, clipping ? 1.0F : 0.2F, active,
                                clipping};
}

struct HealthCase {
    std::string name;
    QList<AudioChannelActivity> activities;
    AudioChannelPolicy policy;
    AudioSourceHealth expected;
};

TEST(AudioChannelProjectorTest, JudgesWhereTheChannelRuleLooks) {
    const QList<AudioChannelActivity> leftSilentRightLoud{activity(1, false), activity(2, true)};
    const QList<AudioChannelActivity> rightClips{activity(1, true), activity(2, true, true)};
    const std::vector<HealthCase> cases{
        {"a missing channel", leftSilentRightLoud, AudioChannelPolicy::specificChannel(3),
         AudioSourceHealth::unavailable(
             QStringLiteral("Input 3 is not available on the selected audio source."))},
        {"the chosen channel is silent", leftSilentRightLoud,
         AudioChannelPolicy::specificChannel(1), AudioSourceHealth::silent()},
        {"automatic finds the loud channel", leftSilentRightLoud,
         AudioChannelPolicy::automaticActiveChannel(), AudioSourceHealth::ready()},
        {"mix finds the loud channel", leftSilentRightLoud, AudioChannelPolicy::mixActiveChannels(),
         AudioSourceHealth::ready()},
        {"another channel clipping does not matter", rightClips,
         AudioChannelPolicy::specificChannel(1), AudioSourceHealth::ready()},
        {"the chosen channel clips", rightClips, AudioChannelPolicy::specificChannel(2),
         AudioSourceHealth::clipping()},
        {"any clipping channel wins under automatic", rightClips,
         AudioChannelPolicy::automaticActiveChannel(), AudioSourceHealth::clipping()},
        {"any clipping channel wins under mix", rightClips, AudioChannelPolicy::mixActiveChannels(),
         AudioSourceHealth::clipping()},
        {"nothing measured is silent under automatic",
         {},
         AudioChannelPolicy::automaticActiveChannel(),
         AudioSourceHealth::silent()},
        {"nothing measured is silent under mix",
         {},
         AudioChannelPolicy::mixActiveChannels(),
         AudioSourceHealth::silent()},
        {"nothing measured has no channel 1",
         {},
         AudioChannelPolicy::specificChannel(1),
         AudioSourceHealth::unavailable(
             QStringLiteral("Input 1 is not available on the selected audio source."))},
    };
    for (const HealthCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AudioChannelProjector::health(testCase.activities, testCase.policy),
                  testCase.expected);
    }
    const AudioPCMBuffer stereo = buffer({constant(64, 0.0F), constant(64, 0.3F)});
    EXPECT_EQ(AudioChannelProjector::health(stereo, AudioChannelPolicy::specificChannel(1)),
              AudioSourceHealth::silent());
    EXPECT_EQ(AudioChannelProjector::health(stereo, AudioChannelPolicy::automaticActiveChannel()),
              AudioSourceHealth::ready());
}

struct ProjectionCase {
    std::string name;
    QList<QList<float>> channels;
    AudioChannelPolicy policy;
    QList<float> expected;
};

TEST(AudioChannelProjectorTest, ReducesToOneChannelUnderEachRule) {
    const QList<float> quiet{0.0F, 0.0F, 0.0F, 0.0F};
    const QList<float> loud{0.5F, -0.5F, 0.25F, -0.25F};
    const QList<float> alsoLoud{0.25F, -0.25F, 0.5F, -0.5F};
    const QList<float> faint{0.00005F, 0.0F, -0.00005F, 0.0F};
    const QList<float> fainter{0.00003F, 0.00001F, 0.0F, 0.0F};
    const std::vector<ProjectionCase> cases{
        {"automatic takes the loud right channel",
         {quiet, loud},
         AudioChannelPolicy::automaticActiveChannel(),
         loud},
        {"automatic takes the left channel on a tie",
         {alsoLoud, loud},
         AudioChannelPolicy::automaticActiveChannel(),
         alsoLoud},
        {"a specific channel",
         {loud, alsoLoud, quiet},
         AudioChannelPolicy::specificChannel(2),
         alsoLoud},
        {"mix averages the active channels only",
         {loud, quiet, alsoLoud},
         AudioChannelPolicy::mixActiveChannels(),
         {0.375F, -0.375F, 0.375F, -0.375F}},
        {"mix averages every channel when none is active",
         {faint, fainter},
         AudioChannelPolicy::mixActiveChannels(),
         {0.00004F, 0.000005F, -0.000025F, 0.0F}},
    };
    for (const ProjectionCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const AudioPCMBuffer mono =
            AudioChannelProjector::makeMonoBuffer(buffer(testCase.channels), testCase.policy);
        ASSERT_EQ(mono.channelCount(), 1);
        EXPECT_EQ(mono.sampleRate(), sampleRate);
        ASSERT_EQ(mono.frameLength(), testCase.expected.size());
        for (qsizetype frame = 0; frame < mono.frameLength(); ++frame) {
            EXPECT_FLOAT_EQ(mono.channel(0)[std::size_t(frame)], testCase.expected[frame]);
        }
    }
}

TEST(AudioChannelProjectorTest, PassesOneChannelAndEmptyBuffersThrough) {
    const AudioPCMBuffer mono = buffer({QList<float>{0.1F, 0.2F, 0.3F}});
    for (const AudioChannelPolicy& policy :
         {AudioChannelPolicy::automaticActiveChannel(), AudioChannelPolicy::mixActiveChannels(),
          AudioChannelPolicy::specificChannel(1)}) {
        const AudioPCMBuffer projected = AudioChannelProjector::makeMonoBuffer(mono, policy);
        EXPECT_EQ(projected, mono);
        // Handed on, not copied.
        EXPECT_EQ(projected.channel(0).data(), mono.channel(0).data());
    }
    const AudioPCMBuffer noFrames = buffer({QList<float>(), QList<float>()});
    EXPECT_EQ(AudioChannelProjector::makeMonoBuffer(noFrames,
                                                    AudioChannelPolicy::automaticActiveChannel()),
              noFrames);
    EXPECT_EQ(
        AudioChannelProjector::makeMonoBuffer(noFrames, AudioChannelPolicy::mixActiveChannels()),
        noFrames);
}

struct ProjectionErrorCase {
    std::string name;
    QList<QList<float>> channels;
    AudioChannelPolicy policy;
    AudioChannelProjectionError::Case expected;
    QString message;
};

TEST(AudioChannelProjectorTest, RefusesMissingChannelsAndEmptyFormats) {
    const QList<float> samples{0.1F, 0.2F};
    const std::vector<ProjectionErrorCase> cases{
        {"a third channel of two",
         {samples, samples},
         AudioChannelPolicy::specificChannel(3),
         AudioChannelProjectionError::Case::channelUnavailable,
         QStringLiteral("Input 3 is not available on the selected audio source.")},
        {"channel 0",
         {samples, samples},
         AudioChannelPolicy::specificChannel(0),
         AudioChannelProjectionError::Case::channelUnavailable,
         QStringLiteral("Input 0 is not available on the selected audio source.")},
        {"a second channel of one",
         {samples},
         AudioChannelPolicy::specificChannel(2),
         AudioChannelProjectionError::Case::channelUnavailable,
         QStringLiteral("Input 2 is not available on the selected audio source.")},
        {"no channels",
         {},
         AudioChannelPolicy::automaticActiveChannel(),
         AudioChannelProjectionError::Case::unsupportedBufferFormat,
         QStringLiteral("Dantrel could not read audio samples from the selected source.")},
    };
    for (const ProjectionErrorCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            AudioChannelProjector::makeMonoBuffer(buffer(testCase.channels), testCase.policy);
            ADD_FAILURE() << "projected";
        } catch (const AudioChannelProjectionError& error) {
            EXPECT_EQ(error.errorCase(), testCase.expected);
            EXPECT_EQ(error.message(), testCase.message);
            EXPECT_EQ(QString::fromUtf8(error.what()), testCase.message);
        }
    }
}

TEST(AudioChannelActivityTest, EncodesItsFiveKeysAndNeedsThemAll) {
    const AudioChannelActivity measured{2, 0.1F, 0.5F, true, false};
    const QJsonObject encoded = measured.toJson();
    EXPECT_EQ(encoded.keys(), (QStringList{"index", "isActive", "isClipping", "peak", "rms"}));
    // The float's own shortest text, not that of its widened double.
    EXPECT_TRUE(QJsonDocument(encoded).toJson(QJsonDocument::Compact).contains("\"rms\":0.1}"));
    EXPECT_EQ(AudioChannelActivity::fromJson(encoded), measured);

    for (const QString& key : encoded.keys()) {
        QJsonObject missing = encoded;
        missing.remove(key);
        EXPECT_FALSE(AudioChannelActivity::fromJson(missing)) << key.toStdString();
        QJsonObject wrongType = encoded;
        wrongType.insert(key, QStringLiteral("1"));
        EXPECT_FALSE(AudioChannelActivity::fromJson(wrongType)) << key.toStdString();
    }
}

} // namespace
} // namespace velmora
