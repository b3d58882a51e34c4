#pragma once

#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscriptionRequest.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace velmora {

// The managed batch runtime that transcribes long local jobs. It must
// outlive the tasks it returns.
class HighThroughputBatchTranscribing {
public:
    virtual ~HighThroughputBatchTranscribing() = default;

    virtual QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path audioFile, std::optional<QString> language,
               HighThroughputBatchTranscriptionRequest request, std::stop_token stopToken) = 0;

protected:
    HighThroughputBatchTranscribing() = default;
    HighThroughputBatchTranscribing(const HighThroughputBatchTranscribing&) = default;
    HighThroughputBatchTranscribing& operator=(const HighThroughputBatchTranscribing&) = default;
};

} // namespace velmora
