#pragma once

#include "AudioFilePlayer.h"

#include <QObject>
#include <QUuid>

#include <optional>

namespace velmora {

// Plays the audio of one item at a time, items named by their identifier:
// a toggle for the item that plays stops it; a toggle for another item
// stops what plays and starts that one. When a file plays to its end, the
// playback stops by itself on the main thread, unless another file was
// started in the meantime, which keeps playing. Main thread only.
class AudioPlaybackToggle final : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        stopped,
        started,
        // The file opened but the player did not start; nothing plays.
        notStarted,
    };

    explicit AudioPlaybackToggle(AudioFilePlayerFactory makePlayer, QObject* parent = nullptr);
    ~AudioPlaybackToggle() override;

    // The item whose audio plays; none when nothing plays.
    const std::optional<QUuid>& playingID() const { return playingID_; }

    // Throws what the factory throws for a file that cannot be opened;
    // whatever played before has stopped by then.
    Outcome toggle(const QUuid& id, const std::filesystem::path& file);
    // Ends any playback and always announces the (possibly unchanged) state.
    void stop();

Q_SIGNALS:
    // Every assignment of playingID(), also one that changes nothing.
    void playingIDChanged();

private:
    void playerFinished(quint64 serial);

    AudioFilePlayerFactory makePlayer_;
    std::unique_ptr<AudioFilePlayer> player_;
    // Which player is the current one, so a late end of an earlier one
    // stops nothing.
    quint64 playerSerial_ = 0;
    std::optional<QUuid> playingID_;
};

} // namespace velmora
