/*
 * Plays sound files on a worker thread so that audio calls do not hold up the caller.
 * SoundEffectPlayer stays on the caller's side and posts work to its Sounds object, which is moved
 * to the worker and owns the QSoundEffect objects there. Posted calls run in the order they were
 * queued, so the release queued by shutDown() comes after earlier plays. The destructor either
 * destroys both objects once the thread has ended or gives up ownership of both.
 */
#include "SoundEffectPlayer.h"

#include <QAudioDevice>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>
#include <QThread>
#include <QUrl>

#include <map>
#include <optional>

namespace velmora {

// The loaded sounds, one per file, made, played and let go of on the
// player's thread only.
class SoundEffectPlayer::Sounds final : public QObject {
public:
    explicit Sounds(QByteArray outputDeviceId) : outputDeviceId_(std::move(outputDeviceId)) {}

    void play(const QString& soundFile) { loaded(soundFile).play(); }

    void release() {
        for (auto& [file, sound] : sounds_) {
            sound->stop();
        }
        sounds_.clear();
    }

private:
    std::optional<QAudioDevice> outputDevice() const {
        if (outputDeviceId_.isEmpty()) {
            return std::nullopt;
        }
        for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
            if (device.id() == outputDeviceId_) {
                return device;
            }
        }
        return std::nullopt;
    }

    // A sound is created on first use, inside the worker, because a QSoundEffect belongs to the
    // thread that creates it. Later plays of the same path reuse it, with the device chosen at
    // loading.
    QSoundEffect& loaded(const QString& soundFile) {
        std::unique_ptr<QSoundEffect>& sound = sounds_[soundFile];
        if (!sound) {
            const std::optional<QAudioDevice> device = outputDevice();
            sound =
                device ? std::make_unique<QSoundEffect>(*device) : std::make_unique<QSoundEffect>();
            sound->setSource(QUrl::fromLocalFile(soundFile));
        }
        return *sound;
    }

    const QByteArray outputDeviceId_;
    std::map<QString, std::unique_ptr<QSoundEffect>> sounds_;
};

SoundEffectPlayer::SoundEffectPlayer(QByteArray outputDeviceId)
    : thread_(std::make_unique<QThread>())
    , sounds_(std::make_unique<Sounds>(std::move(outputDeviceId))) {
    thread_->setObjectName(QStringLiteral("Sound effects"));
    sounds_->moveToThread(thread_.get());
}

SoundEffectPlayer::~SoundEffectPlayer() {
    shutDown();
    // Qt aborts the program when a running QThread is destroyed.
    if (thread_->isRunning()) {
        // Still held by the sound server: the thread and what it uses stay
        // until the process ends.
        static_cast<void>(thread_.release());
        static_cast<void>(sounds_.release());
    }
}

void SoundEffectPlayer::play(const QString& soundFile) {
    if (shutDown_) {
        return;
    }
    // The thread starts with the first sound: a program that never plays
    // one keeps no thread for it.
    if (!thread_->isRunning()) {
        thread_->start();
    }
    // The path is captured by value because this call returns before the lambda runs. Work queued
    // before the event loop starts waits for it.
    QMetaObject::invokeMethod(
        sounds_.get(), [sounds = sounds_.get(), soundFile] { sounds->play(soundFile); },
        Qt::QueuedConnection);
}

void SoundEffectPlayer::shutDown(std::chrono::milliseconds limit) {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    QMetaObject::invokeMethod(
        sounds_.get(),
        [sounds = sounds_.get()] {
            // The sounds go first, while their own thread still runs; quit() then ends its event
            // loop.
            sounds->release();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    // Returns at once when no sound ever started the thread.
    thread_->wait(QDeadlineTimer(limit));
}

bool SoundEffectPlayer::leftAThreadBehind() const {
    return shutDown_ && thread_->isRunning();
}

} // namespace velmora
