#pragma once

#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace velmora {

// Speaker labels of a finished transcript: the recording is read and
// analysed on a worker thread, and the transcript comes back as one line per
// speaker turn when more than one speaker was heard. Used by any run that
// keeps the recording and its timed segments.
struct SpeakerTurnLabeller {
    // "Speaker N: …" lines for a recording with more than one speaker;
    // none for one speaker. Only the first channel is analysed. Throws
    // PlatformError for an unreadable file and CancellationError once stop
    // is requested.
    static QCoro::Task<std::optional<QString>>
    runSpeakerDiarization(std::filesystem::path audioURL, QString transcriptionText,
                          QList<TranscriptionSegment> timestamps, std::stop_token stop = {});
};

} // namespace velmora
