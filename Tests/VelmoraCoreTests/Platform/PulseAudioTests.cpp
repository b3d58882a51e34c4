/*
 * Runs the sound server client against the test devices: it lists sources, records a played tone,
 * and asks for a source that does not exist. Samples reach the recording test through a collector
 * that the server's thread fills and the test thread polls, so both sides go through its lock.
 * Each test makes its own connection, and those that need a microphone make their devices first,
 * because the names they look for come from them.
 */
#include "Support/CommandRunner.h"
#include "Support/PulseTestDevices.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureStream.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using dantrel::test::PulseTestDevices;

// Collects what a capture stream delivers; the stream calls in on the sound
// server's thread.
class SampleCollector {
public:
    // The span is copied under the lock, so nothing here points into the stream's buffer once the
    // call returns.
    void append(std::span<const float> samples) {
        const std::lock_guard lock(mutex_);
        samples_.insert(samples_.end(), samples.begin(), samples.end());
    }
    // Hands out a copy, so the caller can look through it without the lock while the stream goes
    // on appending.
    std::vector<float> samples() const {
        const std::lock_guard lock(mutex_);
        return samples_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<float> samples_;
};

// The sum is kept in double so that many small squares do not lose precision. For {0.5, -0.5} it
// is 0.5, the mean 0.25 and the result 0.5. An empty list gives 0 instead of a division by zero.
float rootMeanSquare(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples) {
        sum += double(sample) * sample;
    }
    return samples.empty() ? 0.0F : float(std::sqrt(sum / samples.size()));
}

TEST(PulseConnectionTest, ListsTheTestMicrophoneApartFromMonitors) {
    const PulseTestDevices devices;
    const PulseConnection connection;
    const std::vector<PulseSource> sources = connection.listSources();

    // Gives the end iterator for a name that is not listed, which is why both results are asserted
    // before they are dereferenced.
    const auto find = [&](const QString& name) {
        return std::find_if(sources.begin(), sources.end(),
                            [&](const PulseSource& source) { return source.name == name; });
    };
    const auto microphone = find(devices.microphoneName());
    // PulseAudio names the monitor of a sink after the sink, with ".monitor" added.
    const auto monitor = find(devices.sinkName() + QStringLiteral(".monitor"));
    ASSERT_NE(microphone, sources.end());
    ASSERT_NE(monitor, sources.end());
    EXPECT_FALSE(microphone->isMonitor);
    EXPECT_TRUE(monitor->isMonitor);
    EXPECT_NE(microphone->index, monitor->index);
    EXPECT_EQ(microphone->description, QStringLiteral("Dantrel_Test_Microphone"));
    EXPECT_TRUE(connection.defaultSourceName().has_value());
}

TEST(PulseCaptureStreamTest, RecordsWhatIsPlayedIntoTheSink) {
    const PulseTestDevices devices;
    QTemporaryDir folder;
    const QString tone = folder.filePath(QStringLiteral("tone.wav"));
    ASSERT_EQ(dantrel::test::runCommand(
                  QStringLiteral("sox"),
                  {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("16000"),
                   QStringLiteral("-c"), QStringLiteral("1"), tone, QStringLiteral("synth"),
                   QStringLiteral("1.2"), QStringLiteral("sine"), QStringLiteral("440"),
                   QStringLiteral("vol"), QStringLiteral("0.5")})
                  .exitCode,
              0);

    // Declared before the stream, so it is destroyed after it: the stream's callback holds a
    // reference to it.
    SampleCollector collector;
    PulseCaptureStream stream(std::make_shared<PulseConnection>(), devices.microphoneName(),
                              PulseCaptureFormat{16000, 1},
                              [&](std::span<const float> samples) { collector.append(samples); });
    stream.start();
    ASSERT_TRUE(stream.isRunning());
    devices.play(tone);
    // The tone lasts 1.2 s, 19200 samples at 16 kHz. Waiting for 16000 of them, one second, leaves
    // room for a late start, and the deadline ends the wait if too few ever come.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (collector.samples().size() < 16000 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stream.stop();
    const std::vector<float> samples = collector.samples();

    // Also guards the search for the maximum below, which must not dereference the end of an empty
    // list.
    ASSERT_GE(samples.size(), 16000U);
    // A sine at half scale has an RMS of about 0.35; silence would be 0.
    EXPECT_GT(rootMeanSquare(samples), 0.1F);
    EXPECT_LE(*std::max_element(samples.begin(), samples.end()), 1.0F);
}

TEST(PulseCaptureStreamTest, UnknownSourceFailsToStart) {
    PulseCaptureStream stream(std::make_shared<PulseConnection>(),
                              QStringLiteral("dantrel_no_such_source"), PulseCaptureFormat{},
                              [](std::span<const float>) {});
    // The failure has to come out of start() itself, as an error with the server's domain and a
    // code other than 0, and the stream must not count as running afterwards.
    try {
        stream.start();
        FAIL() << "a missing source started recording";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error.domain(), QStringLiteral("PulseAudio"));
        EXPECT_NE(error.code(), 0);
    }
    EXPECT_FALSE(stream.isRunning());
}

} // namespace
} // namespace velmora
