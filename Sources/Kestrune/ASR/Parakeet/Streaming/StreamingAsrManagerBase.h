#pragma once

#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Concurrency/ProcessingMutex.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "StreamingAsrManager.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The life cycle the package's folder-loaded streaming recognizers share:
// loading from the model cache (downloading the repository first when a
// required file is missing), reset, clean-up, the partial-transcript
// callback and the model configuration. A recognizer supplies only what
// differs: where its folder lies and when it counts as complete, how the
// folder is loaded, what a reset clears and what a clean-up releases.
//
// Locking follows the StreamingAsrManager contract: processing_ serializes
// loading, processing, resetting and cleaning up; stateMutex_ is the short
// lock behind which the callback, the configuration and whatever else the
// getters read are kept.
class StreamingAsrManagerBase : public StreamingAsrManager {
public:
    ~StreamingAsrManagerBase() override = default;

    StreamingAsrManagerBase(const StreamingAsrManagerBase&) = delete;
    StreamingAsrManagerBase& operator=(const StreamingAsrManagerBase&) = delete;

    // loadModels(nullopt, nullopt, {}).
    void loadModels() final;
    // Finds the model folder below `directory` (default: the package's
    // models folder), downloading the repository there when a required file
    // is missing, then loads the folder. A given configuration replaces the
    // stored one first.
    void loadModels(const std::optional<std::filesystem::path>& directory,
                    const std::optional<ml::MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler);
    // Loads an existing model folder.
    void loadModelsFrom(const std::filesystem::path& folder);

    void reset() final;
    // reset() (a failure is logged), then the recognizer's models are
    // released; a failure of the whole is logged too, never thrown.
    void cleanup() noexcept final;
    void setPartialTranscriptCallback(PartialTranscriptCallback callback) final;

    ml::MLModelConfiguration mlConfiguration() const;
    void setMlConfiguration(ml::MLModelConfiguration configuration);

protected:
    // `typeName` names the recognizer in the clean-up log line. Without a
    // configuration the models run on the CPU and Neural Engine with
    // low-precision accumulation allowed.
    StreamingAsrManagerBase(std::string loggerCategory, std::string_view typeName,
                            std::optional<ml::MLModelConfiguration> configuration);

    // Where loadModels() looks for the recognizer's folder: `directory`,
    // else the package's models folder. Runs under processing_.
    virtual std::filesystem::path
    modelsRoot(const std::optional<std::filesystem::path>& directory) const;
    // The recognizer's folder below `root`, downloaded there first when a
    // required file is missing. Runs under processing_.
    virtual std::filesystem::path prepareModelFolder(const std::filesystem::path& root,
                                                     const DownloadProgressHandler& progress) = 0;
    // Loads the folder's models and vocabulary. Runs under processing_.
    virtual void loadModelsLocked(const std::filesystem::path& folder) = 0;
    // Back to the start of a new stream. Runs under processing_.
    virtual void resetLocked() = 0;
    // Releases the models, the vocabulary and the state arrays, after
    // resetLocked(). Runs under processing_.
    virtual void releaseModelsLocked() = 0;
    // What the log line of a failed clean-up starts with.
    virtual std::string_view cleanupFailurePrefix() const { return "Failed to clean up: "; }

    const AppLogger logger_;
    ProcessingMutex processing_;
    mutable std::mutex stateMutex_;
    // Behind stateMutex_.
    PartialTranscriptCallback partialCallback_;

private:
    const std::string_view typeName_;
    // Behind stateMutex_.
    ml::MLModelConfiguration mlConfiguration_;
};

} // namespace kestrune
