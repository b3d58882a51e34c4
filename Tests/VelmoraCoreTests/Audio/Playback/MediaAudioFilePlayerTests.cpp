/*
 * Plays real files through the media player behind the toggle. One test sends a short tone to a
 * PulseAudio test sink and listens on the matching microphone until the sound arrives and the
 * toggle goes back to stopped. The other offers files that cannot be played and expects the error
 * from the toggle call itself.
 */
#include "Support/EventLoopWait.h"
#include "Support/PulseTestDevices.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Audio/Playback/AudioPlaybackToggle.h"
#include "VelmoraCore/Audio/Playback/MediaAudioFilePlayer.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Audio/Files/SoundListener.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velmora {
namespace {

using dantrel::test::runEventLoopUntil;

// A tone of the given length at 16 kHz.
dantrel::test::WavAudio tone(double seconds) {
    dantrel::test::WavAudio audio;
    // The cast drops any partial frame: 0.5 seconds at 16000 frames per second gives 8000 frames.
    const auto frames = static_cast<std::size_t>(seconds * audio.sampleRate);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        // The phase divides by a fixed 16000, so the tone is 440 Hz only while the sample rate has
        // that value too.
        audio.samples.push_back(
            0.5F * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * frame / 16000.0)));
    }
    return audio;
}

class MediaAudioFilePlayerTests : public testing::Test {
protected:
    std::filesystem::path path(const QString& name) const {
        return folder.filePath(name).toStdString();
    }

    QTemporaryDir folder;
};

TEST_F(MediaAudioFilePlayerTests, AShortRecordingIsHeardAndStopsByItself) {
    const dantrel::test::PulseTestDevices devices;
    const QByteArray sink = devices.sinkName().toUtf8();
    // Qt learns of a new sink through its event loop, so wait until the list has it before asking
    // the player to use it by this ID.
    ASSERT_TRUE(runEventLoopUntil([&] {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        return std::ranges::any_of(outputs,
                                   [&](const QAudioDevice& device) { return device.id() == sink; });
    }));
    const std::filesystem::path file = path(QStringLiteral("take.wav"));
    dantrel::test::writeWavFile(file, tone(0.5));
    test::SoundListener listener(devices.microphoneName());
    // Start from silence, so that sound heard later comes from the file.
    ASSERT_TRUE(runEventLoopUntil([&] { return listener.isQuiet(); }));

    AudioPlaybackToggle toggle(MediaAudioFilePlayer::factory(sink));
    const QUuid record = QUuid::createUuid();
    ASSERT_EQ(toggle.toggle(record, file), AudioPlaybackToggle::Outcome::started);
    EXPECT_EQ(toggle.playingID(), record);
    // The file lasts half a second; the long limit is for slow start-up of playback.
    EXPECT_TRUE(runEventLoopUntil([&] { return listener.heardSound(); }, std::chrono::seconds(30)));
    // Back to stopped once the file has played, without anyone asking.
    EXPECT_TRUE(runEventLoopUntil([&] { return !toggle.playingID(); }, std::chrono::seconds(30)));
}

TEST_F(MediaAudioFilePlayerTests, AFileThatIsNotAudioFailsAtOnceWithItsOwnDescription) {
    // Opening for writing and closing at once leaves a file of zero bytes. The missing.wav in the
    // loop below is deliberately not created.
    QFile empty(folder.filePath(QStringLiteral("empty.wav")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    QFile text(folder.filePath(QStringLiteral("notes.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("These are words, not sound.\n");
    text.close();

    for (const QString& name : {QStringLiteral("missing.wav"), QStringLiteral("empty.wav"),
                                QStringLiteral("notes.wav")}) {
        SCOPED_TRACE(name.toStdString());
        AudioPlaybackToggle toggle(MediaAudioFilePlayer::factory());
        try {
            toggle.toggle(QUuid::createUuid(), path(name));
            // Reached only if nothing was thrown. It is a non-fatal failure, so the remaining
            // names are still tried.
            ADD_FAILURE() << "played";
        } catch (const PlatformError& error) {
            EXPECT_FALSE(error.description().isEmpty());
            // The two texts must agree, with what() holding the description as UTF-8.
            EXPECT_STREQ(error.what(), error.description().toUtf8().constData());
        }
        EXPECT_EQ(toggle.playingID(), std::nullopt);
    }
}

} // namespace
} // namespace velmora
