/*
 * Runs the shared life cycle as template methods: loading, reset and clean-up take processing_ and
 * then call the recognizer's own hooks. A load goes from modelsRoot() through prepareModelFolder()
 * to loadModelsLocked() under one lock, so no other processing call can run between the steps. The
 * callback and the configuration need only stateMutex_, so they can be changed while a chunk is
 * being processed.
 */
#include "StreamingAsrManagerBase.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"

#include <exception>
#include <utility>

namespace kestrune {

StreamingAsrManagerBase::StreamingAsrManagerBase(
    std::string loggerCategory, std::string_view typeName,
    std::optional<ml::MLModelConfiguration> configuration)
    : logger_(std::move(loggerCategory))
    , typeName_(typeName)
    , mlConfiguration_(configuration.value_or(ml::MLModelConfigurationUtils::defaultConfiguration(
          ml::MLComputeUnits::cpuAndNeuralEngine))) {}

void StreamingAsrManagerBase::loadModels() {
    loadModels(std::nullopt, std::nullopt, {});
}

void StreamingAsrManagerBase::loadModels(
    const std::optional<std::filesystem::path>& directory,
    const std::optional<ml::MLModelConfiguration>& configuration,
    const DownloadProgressHandler& progressHandler) {
    const std::lock_guard processing(processing_);
    // Stored before the folder is prepared, so it stays in force for later loads even when the
    // download or the load then fails.
    if (configuration) {
        setMlConfiguration(*configuration);
    }
    loadModelsLocked(prepareModelFolder(modelsRoot(directory), progressHandler));
}

std::filesystem::path
StreamingAsrManagerBase::modelsRoot(const std::optional<std::filesystem::path>& directory) const {
    return directory.value_or(ml::MLModelConfigurationUtils::defaultModelsDirectory());
}

void StreamingAsrManagerBase::loadModelsFrom(const std::filesystem::path& folder) {
    const std::lock_guard processing(processing_);
    loadModelsLocked(folder);
}

void StreamingAsrManagerBase::reset() {
    const std::lock_guard processing(processing_);
    resetLocked();
}

void StreamingAsrManagerBase::cleanup() noexcept {
    try {
        const std::lock_guard processing(processing_);
        // The inner try keeps a failed reset from skipping releaseModelsLocked(). The outer one
        // covers the rest, such as a failure to take processing_ or an error while releasing,
        // because nothing may leave a noexcept method.
        try {
            resetLocked();
        } catch (const std::exception& error) {
            logger_.error(std::string("Failed to reset: ") + error.what());
        }
        releaseModelsLocked();
        logger_.info(std::string(typeName_) + " resources cleaned up");
    } catch (const std::exception& error) {
        logger_.error(std::string(cleanupFailurePrefix()) + error.what());
    }
}

void StreamingAsrManagerBase::setPartialTranscriptCallback(PartialTranscriptCallback callback) {
    const std::lock_guard lock(stateMutex_);
    partialCallback_ = std::move(callback);
}

ml::MLModelConfiguration StreamingAsrManagerBase::mlConfiguration() const {
    const std::lock_guard lock(stateMutex_);
    return mlConfiguration_;
}

void StreamingAsrManagerBase::setMlConfiguration(ml::MLModelConfiguration configuration) {
    const std::lock_guard lock(stateMutex_);
    mlConfiguration_ = configuration;
}

} // namespace kestrune
