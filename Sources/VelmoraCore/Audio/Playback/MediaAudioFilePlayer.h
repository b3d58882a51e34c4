#pragma once

#include "AudioFilePlayer.h"

#include <QByteArray>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace velmora {

// Plays an audio file through Qt Multimedia on the main thread. The file is
// probed with the project's decoder before anything is handed to the media
// back end, so a missing, empty or non-audio file fails at once with the
// decoder's description instead of a silent player. A player that fails
// after it started ends as if the file had reached its end.
class MediaAudioFilePlayer final : public AudioFilePlayer {
public:
    // Throws PlatformError when the file cannot be read as audio.
    // `outputDeviceId` names the sound output; empty is the default one.
    MediaAudioFilePlayer(const std::filesystem::path& file, std::function<void()> finished,
                         const QByteArray& outputDeviceId = {});
    ~MediaAudioFilePlayer() override;
    MediaAudioFilePlayer(const MediaAudioFilePlayer&) = delete;
    MediaAudioFilePlayer& operator=(const MediaAudioFilePlayer&) = delete;

    bool play() override;
    void stop() override;

    // Makes players of this kind for the given output.
    static AudioFilePlayerFactory factory(QByteArray outputDeviceId = {});

private:
    void finish();

    std::function<void()> finished_;
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
    bool hasFinished_ = false;
};

} // namespace velmora
