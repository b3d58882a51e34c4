/*
 * Writes short tone recordings to a temporary folder and checks the speaker lines that
 * SpeakerTurnLabeller makes from them. Each voice is a one-second tone and each word a one-second
 * segment, so word and voice with the same index cover the same time. The label helper joins the
 * two and runs the task to its end, giving a text with speaker lines, no value, or an exception.
 */
#include "Support/RunTask.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Engines/SpeakerTurnLabeller.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velmora {
namespace {

using dantrel::test::runTask;

// Samples per second in the files written here, and so also the number of frames per voice.
constexpr int rate = 16000;

// One second of a tone per entry: (amplitude, frequency).
std::filesystem::path writeVoices(const QTemporaryDir& folder,
                                  const std::vector<std::pair<float, double>>& voices,
                                  int channels = 1) {
    std::vector<float> samples;
    for (const auto& [amplitude, frequency] : voices) {
        for (int index = 0; index < rate; ++index) {
            const float sample =
                amplitude *
                static_cast<float>(std::sin(2 * std::numbers::pi * frequency * index / rate));
            // Samples are interleaved by frame, so a second of stereo holds 32000 values. The
            // constant 0.9 on the second channel is louder than the voices, so reading or mixing
            // it in would disturb the labels.
            for (int channel = 0; channel < channels; ++channel) {
                // Only the first channel carries the voices.
                samples.push_back(channel == 0 ? sample : 0.9F);
            }
        }
    }
    const std::filesystem::path path = folder.filePath(QStringLiteral("voices.wav")).toStdString();
    dantrel::test::writeWavFile(path, {rate, channels, std::move(samples)});
    return path;
}

QList<TranscriptionSegment> secondsOf(const QStringList& words) {
    QList<TranscriptionSegment> segments;
    for (qsizetype index = 0; index < words.size(); ++index) {
        // The padding spaces are deliberate: the expected lines contain none of them, so the
        // labeller has to trim. Word 1 of "hello there again" becomes the segment from 1.0 to 2.0
        // with the text " there ".
        segments.append({double(index), double(index + 1), " " + words[index] + " "});
    }
    return segments;
}

std::optional<QString> label(const std::filesystem::path& file, const QStringList& words,
                             std::stop_token stop = {}) {
    return runTask(
        SpeakerTurnLabeller::runSpeakerDiarization(file, words.join(' '), secondsOf(words), stop));
}

// The tones run A, B, A, and the third second must come back as Speaker 1 rather than a new
// Speaker 3. Both channel counts must give the same text.
TEST(AppStateSpeakerLabelsTest, TwoVoicesGiveOneLinePerTurnFromTheFirstChannel) {
    const QTemporaryDir folder;
    const QStringList words{"hello", "there", "again"};
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        const auto file =
            writeVoices(folder, {{0.8F, 150.0}, {0.05F, 5000.0}, {0.8F, 150.0}}, channels);
        EXPECT_EQ(label(file, words),
                  QStringLiteral("Speaker 1: hello\nSpeaker 2: there\nSpeaker 1: again"));
    }
}

// Two equal tones make a single speaker, and the missing value tells the caller to keep its plain
// text.
TEST(AppStateSpeakerLabelsTest, OneVoiceKeepsThePlainText) {
    const QTemporaryDir folder;
    const auto file = writeVoices(folder, {{0.5F, 300.0}, {0.5F, 300.0}});
    EXPECT_EQ(label(file, {"just", "me"}), std::nullopt);
}

TEST(AppStateSpeakerLabelsTest, AStoppedOrUnreadableRecordingThrows) {
    const QTemporaryDir folder;
    const auto file = writeVoices(folder, {{0.8F, 150.0}, {0.05F, 5000.0}});
    std::stop_source stopped;
    // The stop is requested before the run starts, so the result does not depend on timing.
    stopped.request_stop();
    EXPECT_THROW(label(file, {"a", "b"}, stopped.get_token()), CancellationError);
    // No stop is requested here, so the missing file alone causes the error, and its type differs
    // from that of a cancellation.
    EXPECT_THROW(label(folder.filePath("missing.wav").toStdString(), {"a", "b"}), PlatformError);
}

} // namespace
} // namespace velmora
