#pragma once

#include "VelmoraCore/Audio/Playback/AudioFilePlayer.h"

#include <QObject>
#include <QUuid>

#include <filesystem>
#include <optional>

namespace velmora {

class AudioPlaybackToggle;

// The Transcripts workspace's one player of retained recordings: it plays
// the audio of one record at a time, and publishes which record plays so
// the rows show their play or stop symbol. Main thread only.
class HistoryAudioPlayerController final : public QObject {
    Q_OBJECT

public:
    // Plays through Qt Multimedia on the default output when makePlayer is
    // empty.
    explicit HistoryAudioPlayerController(AudioFilePlayerFactory makePlayer = {},
                                          QObject* parent = nullptr);
    ~HistoryAudioPlayerController() override;

    // The record whose audio plays; none when nothing plays.
    const std::optional<QUuid>& playingRecordID() const;

    // Stops the record when it plays (whatever the file), otherwise stops
    // any other playback and plays `file` as the record's audio. Throws the
    // error that kept the file from opening as audio, or
    // HistoryAudioPlayerError when the player does not start; nothing plays
    // then.
    void togglePlayback(const QUuid& recordID, const std::filesystem::path& file);
    // Ends any playback; always announces the state, changed or not.
    void stop();

Q_SIGNALS:
    void playingRecordIDChanged();

private:
    AudioPlaybackToggle* toggle_;
};

} // namespace velmora
