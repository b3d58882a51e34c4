#include "AudioPlaybackToggle.h"

#include <QMetaObject>

namespace velmora {

AudioPlaybackToggle::AudioPlaybackToggle(AudioFilePlayerFactory makePlayer, QObject* parent)
    : QObject(parent), makePlayer_(std::move(makePlayer)) {}

AudioPlaybackToggle::~AudioPlaybackToggle() {
    if (player_) {
        player_->stop();
    }
}

AudioPlaybackToggle::Outcome AudioPlaybackToggle::toggle(const QUuid& id,
                                                         const std::filesystem::path& file) {
    if (playingID_ == id) {
        stop();
        return Outcome::stopped;
    }
    stop();
    const quint64 serial = ++playerSerial_;
    // The end may be reported from any thread (never once the player is
    // gone, and this object outlives its player); the state changes on the
    // main thread only, and a posted end is dropped with this object.
    std::function<void()> finished = [this, serial] {
        QMetaObject::invokeMethod(
            this, [this, serial] { playerFinished(serial); }, Qt::QueuedConnection);
    };
    std::unique_ptr<AudioFilePlayer> player = makePlayer_(file, std::move(finished));
    if (!player || !player->play()) {
        return Outcome::notStarted;
    }
    player_ = std::move(player);
    playingID_ = id;
    Q_EMIT playingIDChanged();
    return Outcome::started;
}

void AudioPlaybackToggle::stop() {
    if (player_) {
        player_->stop();
    }
    player_.reset();
    playingID_.reset();
    Q_EMIT playingIDChanged();
}

void AudioPlaybackToggle::playerFinished(quint64 serial) {
    if (player_ && serial == playerSerial_) {
        stop();
    }
}

} // namespace velmora
