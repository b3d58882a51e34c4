#pragma once

#include "VelmoraCore/Audio/Files/TranscriptionAudioChannelSelection.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <stop_token>

namespace velmora {

// Turns an imported audio or video file into the one file every engine
// reads: a WAVE file of 32-bit float samples, one channel, 16,000 Hz, in the
// temporary folder. Media of 0.1 s or less and of two hours or more are
// refused before anything is decoded. Audio files are decoded block by block
// and may be reduced to one channel first; a file the audio-file reader
// cannot open (a movie above all) is decoded through the movie path, which
// only mixes to mono. The written length is checked against the media's.
// Holds no state: conversions may run at the same time, each with its own
// output file, and never hold more than a block of audio in memory.
class AudioFileConverter final {
public:
    static constexpr int outputSampleRate = 16'000;

    // Texts carried by AudioConversionError::conversionFailed.
    static const QString converterCreationFailedText;
    static const QString inputBufferAllocationFailedText;
    static const QString outputBufferAllocationFailedText;
    static const QString channelSpecificReprocessingUnavailableText;
    static const QString movieReaderIncompleteText;
    static const QString unknownErrorText;

    static const AudioFileConverter& shared();

    // The lower-case path extensions callers offer for conversion (the
    // converter itself tries whatever it is given): "wav", "mp3", "m4a",
    // "aac", "flac", "ogg", "opus", "wma", "caf", "aiff", "aif", "mp4", "mov",
    // "m4v", "avi", "mkv", "webm".
    static const QSet<QString>& supportedExtensions();
    // The file types of audio content and of movie content: "public.audio",
    // "public.movie".
    static const QStringList& supportedUTTypes();

    // directory/velmora_import_<whole seconds of now since 1970>_<the first
    // 12 characters of uniqueID once everything but A-Z, a-z, 0-9, "_" and
    // "-" is removed>.wav
    static std::filesystem::path temporaryOutputURL(const std::filesystem::path& directory,
                                                    const QDateTime& now, const QString& uniqueID);

    // Converts the file on a worker thread and returns the new file, which
    // the caller removes when done with it. Throws AudioConversionError,
    // PlatformError when the file cannot be opened as media (unchanged), and
    // CancellationError when stopToken is stopped. Nothing is left behind
    // when it throws.
    QCoro::Task<std::filesystem::path>
    convertToWhisperFormat(std::filesystem::path inputURL,
                           TranscriptionAudioChannelSelection channelSelection,
                           std::stop_token stopToken = {}) const;

    // The same conversion on the calling thread.
    std::filesystem::path convertSynchronously(const std::filesystem::path& inputURL,
                                               TranscriptionAudioChannelSelection channelSelection,
                                               const std::stop_token& stopToken = {}) const;
};

} // namespace velmora
