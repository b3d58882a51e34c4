#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace velmora {

// The progress of the running file transcription, as its card shows it.
struct TranscriptImportProgress {
    // New for every job.
    QUuid id{};
    // The last path component of the file.
    QString fileName{};
    // When the job published the progress.
    QDateTime startedAt{};
    // The current stage text.
    QString stage{};

    bool operator==(const TranscriptImportProgress&) const = default;
};

} // namespace velmora
