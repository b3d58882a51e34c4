#pragma once

#include "VelmoraCore/Library/Records/TranscriptionRecord.h"

#include <QList>

namespace velmora {

// The first records of a library fetch, read before (or instead of) the
// whole result.
struct NewestTranscriptionRecords {
    // The start of the whole result, in its order: newest first.
    QList<TranscriptionRecord> records;
    // True when that is all of it.
    bool isComplete = false;
};

} // namespace velmora
