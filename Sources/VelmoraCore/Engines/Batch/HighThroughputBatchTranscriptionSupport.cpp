/*
 * Decides whether a transcription job goes to the managed batch runtime and, if so, hands it over.
 * The closure built at the end starts a coroutine per job, which asks the providers for the
 * current settings, has them checked against the job's length and the machine, and then awaits the
 * backend. An empty result means that this route does not apply to the job, while errors from the
 * backend pass through as exceptions.
 */
#include "HighThroughputBatchTranscriptionSupport.h"

#include "VelmoraCore/Engines/Batch/BatchTranscriptionPlanner.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QHash>

#include <utility>

namespace velmora::HighThroughputBatchTranscriptionSupport {

namespace {

// Copied into each job's coroutine frame. The copied shared pointer keeps the backend alive until
// the job ends, as the backend must outlive the tasks it returns.
struct TranscriberProviders {
    CapabilityProfileProvider capabilityProfile;
    DistributionChannelProvider distributionChannel;
    CurrentBackendProvider currentBackend;
    ActiveWhisperModelProvider activeWhisperModel;
    std::shared_ptr<HighThroughputBatchTranscribing> backend;
};

// A coroutine of its own with everything taken by value, so a call keeps
// running even when the closure that started it is gone.
QCoro::Task<std::optional<TranscriptionResult>>
runCoordinatorJob(TranscriberProviders providers, std::filesystem::path audioFile,
                  std::optional<QString> language, TranscriptionAudioMetadata metadata,
                  BatchTranscriptionWorkload workload, std::stop_token stopToken) {
    const TranscriptionBackend selectedBackend = co_await providers.currentBackend();
    const std::optional<WhisperModel> activeModel = co_await providers.activeWhisperModel();
    // The providers are asked anew for each job, so a changed model or backend counts from the
    // next job on without rebuilding the closure.
    const auto batchRequest =
        request(selectedBackend, activeModel, providers.capabilityProfile(),
                providers.distributionChannel(), metadata.durationSeconds, workload);
    if (!batchRequest) {
        co_return std::nullopt;
    }
    // The provider calls above get no stop token, so a stop that came while they ran is noticed
    // here, before the backend starts any work. A job that yields no request has already returned
    // empty, even when it was stopped.
    CancellationError::throwIfStopRequested(stopToken);
    co_return co_await providers.backend->transcribe(std::move(audioFile), std::move(language),
                                                     *batchRequest, std::move(stopToken));
}

} // namespace

std::optional<QString> fasterWhisperModelName(const WhisperModel& model) {
    // The match is exact: "ggml-large-v3-turbo-q5_0" and "ggml-large-v3-turbo" both give "turbo",
    // but "ggml-medium.en" has no entry and gives nothing, which keeps such a model off the batch
    // runtime.
    static const QHash<QString, QString> names{
        {QStringLiteral("ggml-tiny"), QStringLiteral("tiny")},
        {QStringLiteral("ggml-tiny.en"), QStringLiteral("tiny.en")},
        {QStringLiteral("ggml-base"), QStringLiteral("base")},
        {QStringLiteral("ggml-base.en"), QStringLiteral("base.en")},
        {QStringLiteral("ggml-small"), QStringLiteral("small")},
        {QStringLiteral("ggml-small.en"), QStringLiteral("small.en")},
        {QStringLiteral("ggml-medium"), QStringLiteral("medium")},
        {QStringLiteral("ggml-large-v3-turbo"), QStringLiteral("turbo")},
        {QStringLiteral("ggml-large-v3-turbo-q5_0"), QStringLiteral("turbo")},
        {QStringLiteral("ggml-large-v3"), QStringLiteral("large-v3")},
    };
    const auto found = names.constFind(model.id);
    if (found == names.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

// Every condition must hold, and the first that fails ends the check with an empty result rather
// than an error.
std::optional<HighThroughputBatchTranscriptionRequest>
request(TranscriptionBackend selectedBackend, const std::optional<WhisperModel>& activeWhisperModel,
        const SystemCapabilityProfile& capabilityProfile,
        AppDistributionChannel distributionChannel, double metadataDurationSeconds,
        const BatchTranscriptionWorkload& workload) {
    if (!supports(distributionChannel, AppDistributionCapability::managedFasterWhisperRuntime)) {
        return std::nullopt;
    }
    if (selectedBackend != TranscriptionBackend::whisperLocal || !activeWhisperModel) {
        return std::nullopt;
    }
    const auto modelName = fasterWhisperModelName(*activeWhisperModel);
    if (!modelName) {
        return std::nullopt;
    }
    const BatchTranscriptionWorkload resolvedWorkload = workload.resolved(metadataDurationSeconds);
    // An unknown duration counts as too short, while one exactly at the minimum is long enough.
    const bool longEnough =
        resolvedWorkload.durationMinutes &&
        *resolvedWorkload.durationMinutes >= BatchTranscriptionPlanner::minimumDurationMinutes;
    if (!BatchTranscriptionPlanner::isLargeMachine(capabilityProfile) || !longEnough) {
        return std::nullopt;
    }
    return HighThroughputBatchTranscriptionRequest{.modelName = *modelName,
                                                   .workload = resolvedWorkload};
}

CoordinatorTranscriber makeCoordinatorHighThroughputTranscriber(
    CapabilityProfileProvider capabilityProfile, DistributionChannelProvider distributionChannel,
    CurrentBackendProvider currentBackend, ActiveWhisperModelProvider activeWhisperModel,
    std::shared_ptr<HighThroughputBatchTranscribing> backend) {
    // Only this provider has a default; the others and the backend must be supplied by the caller.
    if (!capabilityProfile) {
        capabilityProfile = &SystemCapabilityProfile::current;
    }
    TranscriberProviders providers{
        .capabilityProfile = std::move(capabilityProfile),
        .distributionChannel = std::move(distributionChannel),
        .currentBackend = std::move(currentBackend),
        .activeWhisperModel = std::move(activeWhisperModel),
        .backend = std::move(backend),
    };
    return [providers = std::move(providers)](
               std::filesystem::path audioFile, std::optional<QString> language,
               TranscriptionAudioMetadata metadata, BatchTranscriptionWorkload workload,
               std::stop_token stopToken) {
        // The closure keeps its providers and passes a copy, so it can be called repeatedly and
        // its jobs may overlap.
        return runCoordinatorJob(providers, std::move(audioFile), std::move(language), metadata,
                                 workload, std::move(stopToken));
    };
}

} // namespace velmora::HighThroughputBatchTranscriptionSupport
