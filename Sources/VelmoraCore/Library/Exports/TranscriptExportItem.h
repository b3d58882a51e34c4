#pragma once

#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// What an export reads of one library record, copied out of the store so
// the renderers can run on any thread.
struct TranscriptExportItem {
    QUuid id;
    // The record's current text, not its raw text.
    QString text;
    std::optional<QString> language;
    // Seconds of audio.
    double duration = 0.0;
    QDateTime createdAt;
    // The engine name as stored.
    QString backend;
    std::optional<QString> modelName;
    // As stored with the record.
    qint64 wordCount = 0;
    // The engine's timed segments kept with the record, in its order; empty
    // when none were kept.
    QList<TranscriptionSegment> segments;

    bool operator==(const TranscriptExportItem&) const = default;
};

} // namespace velmora
