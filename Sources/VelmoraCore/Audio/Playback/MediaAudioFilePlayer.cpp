/*
 * Playing goes through a QMediaPlayer that feeds a QAudioOutput chosen once, at construction. The
 * constructor probes the file, builds the output, connects the signals and only then sets the
 * source. End of media, invalid media and playback errors all lead to finish(), which passes on
 * the first of them alone.
 */
#include "MediaAudioFilePlayer.h"

#include "VelmoraCore/Audio/Files/AudioFileReader.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcAudioPlayback, "com.dantrel.AudioPlayback")

std::unique_ptr<QAudioOutput> makeOutput(const QByteArray& deviceId) {
    if (!deviceId.isEmpty()) {
        for (const QAudioDevice& device : QMediaDevices::audioOutputs()) {
            if (device.id() == deviceId) {
                return std::make_unique<QAudioOutput>(device);
            }
        }
        // An identifier that matches no present device is no failure: the warning is logged and
        // the default output is used.
        qCWarning(lcAudioPlayback) << "Output device not found; playing on the default output";
    }
    return std::make_unique<QAudioOutput>();
}

} // namespace

MediaAudioFilePlayer::MediaAudioFilePlayer(const std::filesystem::path& file,
                                           std::function<void()> finished,
                                           const QByteArray& outputDeviceId)
    : finished_(std::move(finished)) {
    // Throws the decoder's error for a file that holds no playable audio.
    { const AudioFileReader probe(file); }
    output_ = makeOutput(outputDeviceId);
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    // The handlers are connected before setSource(), so a status or an error raised while the
    // source is set already reaches them.
    QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(),
                     [this](QMediaPlayer::MediaStatus status) {
                         if (status == QMediaPlayer::EndOfMedia ||
                             status == QMediaPlayer::InvalidMedia) {
                             finish();
                         }
                     });
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [this](QMediaPlayer::Error, const QString& description) {
                         qCWarning(lcAudioPlayback).noquote() << "Playback failed:" << description;
                         finish();
                     });
    player_->setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

// stop() can change the media status, so the connections go first; otherwise a handler could still
// call finished_ during destruction.
MediaAudioFilePlayer::~MediaAudioFilePlayer() {
    // No callback once the player is going.
    QObject::disconnect(player_.get(), nullptr, nullptr, nullptr);
    player_->stop();
}

bool MediaAudioFilePlayer::play() {
    // An error may already stand from loading the source, before anything was played.
    if (!player_->isAvailable() || player_->error() != QMediaPlayer::NoError) {
        return false;
    }
    player_->play();
    return player_->playbackState() == QMediaPlayer::PlayingState &&
           player_->error() == QMediaPlayer::NoError;
}

void MediaAudioFilePlayer::stop() {
    player_->stop();
}

void MediaAudioFilePlayer::finish() {
    // One failure can arrive twice, as InvalidMedia and as errorOccurred; the flag lets only the
    // first through.
    if (hasFinished_) {
        return;
    }
    hasFinished_ = true;
    if (finished_) {
        finished_();
    }
}

AudioFilePlayerFactory MediaAudioFilePlayer::factory(QByteArray outputDeviceId) {
    // The lambda keeps its own copy of the identifier, and the device is looked up anew for each
    // player made.
    return [outputDeviceId](const std::filesystem::path& file, std::function<void()> finished) {
        return std::make_unique<MediaAudioFilePlayer>(file, std::move(finished), outputDeviceId);
    };
}

} // namespace velmora
