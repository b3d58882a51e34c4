#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioMetadata.h"
#include "VelmoraCore/Engines/Batch/BatchTranscriptionWorkload.h"
#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscribing.h"
#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscriptionRequest.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

// Routes long local jobs to the managed faster-whisper batch runtime.
namespace velmora::HighThroughputBatchTranscriptionSupport {

// Called by the file-transcription coordinator before its own engines: a
// result when the batch runtime took the job, none when the job stays
// native. Errors of the batch runtime pass through unchanged.
using CoordinatorTranscriber = std::function<QCoro::Task<std::optional<TranscriptionResult>>(
    std::filesystem::path audioFile, std::optional<QString> language,
    TranscriptionAudioMetadata metadata, BatchTranscriptionWorkload workload,
    std::stop_token stopToken)>;

using CapabilityProfileProvider = std::function<SystemCapabilityProfile()>;
using DistributionChannelProvider = std::function<AppDistributionChannel()>;
using CurrentBackendProvider = std::function<QCoro::Task<TranscriptionBackend>()>;
using ActiveWhisperModelProvider = std::function<QCoro::Task<std::optional<WhisperModel>>()>;

// The batch runtime's name for a Whisper model ("ggml-large-v3-turbo-q5_0"
// gives "turbo"); none for a model it does not offer.
std::optional<QString> fasterWhisperModelName(const WhisperModel& model);

// The request for the batch runtime, or none when the job stays native: the
// channel must offer the managed runtime, the backend must be Whisper with an
// active model the runtime offers, and a large machine must face at least 60
// minutes (the workload's own duration, else the metadata's).
std::optional<HighThroughputBatchTranscriptionRequest>
request(TranscriptionBackend selectedBackend, const std::optional<WhisperModel>& activeWhisperModel,
        const SystemCapabilityProfile& capabilityProfile,
        AppDistributionChannel distributionChannel, double metadataDurationSeconds,
        const BatchTranscriptionWorkload& workload);

// A transcriber that, on each call, awaits the current backend and active
// model, reads the machine and channel, and hands eligible jobs to backend.
CoordinatorTranscriber makeCoordinatorHighThroughputTranscriber(
    CapabilityProfileProvider capabilityProfile, DistributionChannelProvider distributionChannel,
    CurrentBackendProvider currentBackend, ActiveWhisperModelProvider activeWhisperModel,
    std::shared_ptr<HighThroughputBatchTranscribing> backend);

} // namespace velmora::HighThroughputBatchTranscriptionSupport
