/*
 * Forwards play and stop requests to an AudioPlaybackToggle, which holds the playing state, and
 * passes its change signal on. A start reported as failed is turned into an exception.
 */
#include "HistoryAudioPlayerController.h"

#include "HistoryAudioPlayerError.h"
#include "VelmoraCore/Audio/Playback/AudioPlaybackToggle.h"
#include "VelmoraCore/Audio/Playback/MediaAudioFilePlayer.h"

namespace velmora {

HistoryAudioPlayerController::HistoryAudioPlayerController(AudioFilePlayerFactory makePlayer,
                                                           QObject* parent)
    : QObject(parent)
    , toggle_(new AudioPlaybackToggle(
          makePlayer ? std::move(makePlayer) : MediaAudioFilePlayer::factory(), this)) {
    // Connected signal to signal: listeners that then read playingRecordID() get the toggle's own
    // value, with no copy here to fall out of step.
    connect(toggle_, &AudioPlaybackToggle::playingIDChanged, this,
            &HistoryAudioPlayerController::playingRecordIDChanged);
}

HistoryAudioPlayerController::~HistoryAudioPlayerController() = default;

const std::optional<QUuid>& HistoryAudioPlayerController::playingRecordID() const {
    return toggle_->playingID();
}

void HistoryAudioPlayerController::togglePlayback(const QUuid& recordID,
                                                  const std::filesystem::path& file) {
    // Only notStarted becomes this error; exceptions thrown by toggle() pass through unchanged.
    if (toggle_->toggle(recordID, file) == AudioPlaybackToggle::Outcome::notStarted) {
        throw HistoryAudioPlayerError(HistoryAudioPlayerError::Case::unableToStart);
    }
}

void HistoryAudioPlayerController::stop() {
    toggle_->stop();
}

} // namespace velmora
