/*
 * Wraps a playback toggle keyed by meeting id and holds no playing state of its own. Questions and
 * stops go straight to the toggle, and its change signal is passed on as this class's signal.
 */
#include "MeetingSourcePlaybackController.h"

#include "Velmora/Views/Meetings/Detail/MeetingSourcePlaybackError.h"
#include "VelmoraCore/Audio/Playback/AudioPlaybackToggle.h"
#include "VelmoraCore/Audio/Playback/MediaAudioFilePlayer.h"

namespace velmora {

MeetingSourcePlaybackController::MeetingSourcePlaybackController(AudioFilePlayerFactory makePlayer,
                                                                 QObject* parent)
    : QObject(parent)
    , toggle_(new AudioPlaybackToggle(
          makePlayer ? std::move(makePlayer) : MediaAudioFilePlayer::factory(), this)) {
    connect(toggle_, &AudioPlaybackToggle::playingIDChanged, this,
            &MeetingSourcePlaybackController::playingMeetingIDChanged);
}

MeetingSourcePlaybackController::~MeetingSourcePlaybackController() = default;

const std::optional<QUuid>& MeetingSourcePlaybackController::playingMeetingID() const {
    return toggle_->playingID();
}

void MeetingSourcePlaybackController::togglePlayback(const QUuid& meetingID,
                                                     const std::filesystem::path& file) {
    // Only notStarted becomes an exception here; other outcomes, stopping included, return
    // normally, and whatever toggle throws passes through.
    if (toggle_->toggle(meetingID, file) == AudioPlaybackToggle::Outcome::notStarted) {
        throw MeetingSourcePlaybackError(MeetingSourcePlaybackError::Case::unableToStart);
    }
}

void MeetingSourcePlaybackController::stop() {
    toggle_->stop();
}

} // namespace velmora
