#pragma once

#include "VelmoraCore/Audio/Playback/AudioFilePlayer.h"

#include <QObject>
#include <QUuid>

#include <filesystem>
#include <optional>

namespace velmora {

class AudioPlaybackToggle;

// Plays the source audio of one meeting at a time for a meeting's detail,
// and publishes which meeting plays so its button reads "Stop source". A
// file that plays to its end stops by itself. Main thread only.
class MeetingSourcePlaybackController final : public QObject {
    Q_OBJECT

public:
    // Plays through Qt Multimedia on the default output when makePlayer is
    // empty.
    explicit MeetingSourcePlaybackController(AudioFilePlayerFactory makePlayer = {},
                                             QObject* parent = nullptr);
    ~MeetingSourcePlaybackController() override;

    // The meeting whose source plays; none when nothing plays.
    const std::optional<QUuid>& playingMeetingID() const;

    // Stops the meeting when it plays, otherwise stops any other playback
    // and plays `file` as the meeting's source. Throws the error that kept
    // the file from opening as audio, or MeetingSourcePlaybackError when the
    // player does not start; nothing plays then.
    void togglePlayback(const QUuid& meetingID, const std::filesystem::path& file);
    void stop();

Q_SIGNALS:
    void playingMeetingIDChanged();

private:
    AudioPlaybackToggle* toggle_;
};

} // namespace velmora
