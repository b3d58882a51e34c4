#pragma once

#include "VelmoraCore/Engines/Batch/BatchTranscriptionWorkload.h"

#include <QString>

namespace velmora {

// What the managed batch runtime is asked to do.
struct HighThroughputBatchTranscriptionRequest {
    // The batch runtime's model name ("turbo", "large-v3", ...).
    QString modelName{};
    // With its duration filled in.
    BatchTranscriptionWorkload workload{};

    bool operator==(const HighThroughputBatchTranscriptionRequest&) const = default;
};

} // namespace velmora
