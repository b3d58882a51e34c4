/*
 * Checks SoundManager from the shipped files to audible output. Playing is tested on a virtual
 * PulseAudio sink, with a listener recording from the microphone that belongs to it. The tests for
 * missing, silenced and released sounds need no audio: they point the manager at an empty folder,
 * where an attempt to play logs an error, so an empty log proves that nothing was tried.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/PulseTestDevices.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/System/SoundManager.h"
#include "VelmoraCoreTests/Audio/Files/SoundListener.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velmora {
namespace {

using dantrel::test::LogCapture;
using dantrel::test::runEventLoopUntil;

using test::SoundListener;

class SoundManagerTests : public testing::Test {
protected:
    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath("defaults.json"));
    LogCapture log{QStringLiteral("com.dantrel.Sound")};
};

TEST_F(SoundManagerTests, TheProgramShipsAllSevenSoundsAsWaveFiles) {
    const SoundManager manager(defaults, SoundManager::defaultSoundDirectories());
    for (const SoundEffect effect : allSoundEffects) {
        const std::optional<QString> path = manager.soundFilePath(effect);
        ASSERT_TRUE(path) << toRawValue(effect).toStdString();
        EXPECT_TRUE(path->endsWith(u'/' + toRawValue(effect) + ".wav"));
        QFile file(*path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A wave file starts with RIFF, four bytes of length and then WAVE, so these 12 bytes have
        // to begin with the one and end with the other.
        const QByteArray header = file.read(12);
        EXPECT_TRUE(header.startsWith("RIFF") && header.endsWith("WAVE"));
        EXPECT_LT(file.size(), 200'000); // short sounds
    }
}

TEST_F(SoundManagerTests, EverySoundIsHeardOnTheOutput) {
    const dantrel::test::PulseTestDevices devices;
    const QByteArray sink = devices.sinkName().toUtf8();
    // Qt learns of new devices through the event loop, so the test waits until the new sink is
    // listed before the manager is told to use it.
    ASSERT_TRUE(runEventLoopUntil([&] {
        const auto outputs = QMediaDevices::audioOutputs();
        return std::ranges::any_of(outputs,
                                   [&](const QAudioDevice& device) { return device.id() == sink; });
    }));
    SoundManager manager(defaults, SoundManager::defaultSoundDirectories(), sink);
    SoundListener listener(devices.microphoneName());

    for (const SoundEffect effect : allSoundEffects) {
        SCOPED_TRACE(toRawValue(effect).toStdString());
        // The order matters: wait for silence, forget what was heard, then play. Otherwise the
        // tail of the previous sound would count as this one and a silent effect would pass.
        ASSERT_TRUE(runEventLoopUntil([&] { return listener.isQuiet(); }));
        listener.forget();
        manager.play(effect);
        EXPECT_TRUE(runEventLoopUntil([&] { return listener.heardSound(); }));
    }
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(SoundManagerTests, AMissingSoundIsLoggedAndSkipped) {
    const QTemporaryDir empty;
    SoundManager manager(defaults, {empty.path()});
    manager.play(SoundEffect::processingComplete);
    // The message names the file that was looked for, here Glass for processingComplete.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], std::make_pair(QtCriticalMsg, QString("Sound not found: Glass")));
}

TEST_F(SoundManagerTests, TheCompletionSoundSettingSilencesEverySound) {
    const QTemporaryDir empty;
    SoundManager manager(defaults, {empty.path()});
    // Despite its name, the setting governs all seven effects and not just the one for completion.
    defaults->setBoolean(AppPreferencesKeys::playSoundOnComplete, false);
    for (const SoundEffect effect : allSoundEffects) {
        manager.play(effect); // would log "Sound not found" if it tried
    }
    EXPECT_TRUE(log.messages().isEmpty());

    defaults->setInteger(AppPreferencesKeys::playSoundOnComplete, 0); // not a Boolean: on
    // A number in place of a Boolean is ignored and the sound stays on, so this attempt logs the
    // single message expected below.
    manager.play(SoundEffect::cancel);
    EXPECT_EQ(log.messages().size(), 1);
}

TEST_F(SoundManagerTests, ReleasedSoundsStopAtOnceAndNothingPlaysAfterwards) {
    const dantrel::test::PulseTestDevices devices;
    SoundManager manager(defaults, SoundManager::defaultSoundDirectories(),
                         devices.sinkName().toUtf8());
    // Let go of while the first sound still loads: this returns.
    manager.play(SoundEffect::recordStart);
    // Called with no event loop run in between, so the release meets a sound that has just been
    // requested.
    manager.releaseSounds();

    const QTemporaryDir empty;
    SoundManager elsewhere(defaults, {empty.path()});
    // Nothing was played on this manager yet, so releasing also has to work with no sound loaded,
    // and it has to block later plays for good.
    elsewhere.releaseSounds();
    elsewhere.play(SoundEffect::cancel); // would log "Sound not found" if it tried
    // Covers both managers: the interrupted sound must not be reported as an error either.
    EXPECT_TRUE(log.messages().isEmpty());
}

} // namespace
} // namespace velmora
