#pragma once

#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrConfig.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/SlidingWindowAsrManager.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrManager.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingModelVariant.h"
#include "Kestrune/Shared/Audio/AudioSource.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrune {

// Serves several live audio sources at once over one loaded Parakeet TDT
// model set: at most one sliding-window stream per source, all over the same
// AsrModels, and, in a table of its own, at most one streaming engine of
// another family per source.
//
// Thread-safe. Model loading, manager start-up and engine loading run
// outside the table lock; calls that overlap for the same source are
// serialised, so the later call gets the earlier one's result (or error)
// and no manager is ever left running without an entry.
class SlidingWindowAsrSession {
public:
    // Makes the shared model set; the default downloads (when missing) and
    // loads v3 with the 8-bit encoder from the default folder.
    using ModelLoader = std::function<AsrModels()>;
    // Makes an engine, not yet loaded.
    using EngineFactory =
        std::function<std::unique_ptr<StreamingAsrManager>(const StreamingModelVariant&)>;

    SlidingWindowAsrSession();
    SlidingWindowAsrSession(ModelLoader modelLoader, EngineFactory engineFactory);
    ~SlidingWindowAsrSession();
    SlidingWindowAsrSession(const SlidingWindowAsrSession&) = delete;
    SlidingWindowAsrSession& operator=(const SlidingWindowAsrSession&) = delete;

    // Loads the shared set unless it is loaded already.
    void loadModels();
    std::optional<AsrModels> loadedModels() const;

    // The source's stream, created and started over the shared set when it
    // has none (the configuration of a later call is ignored).
    std::shared_ptr<SlidingWindowAsrManager> createStream(AudioSource source,
                                                          const SlidingWindowAsrConfig& config);
    std::shared_ptr<SlidingWindowAsrManager> getStream(AudioSource source) const;
    // Forgets the stream without finishing or cancelling it.
    void removeStream(AudioSource source);
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> activeStreams() const;

    // The source's engine, created and loaded when it has none (whatever the
    // variant of an existing one).
    std::shared_ptr<StreamingAsrManager> createEngine(const StreamingModelVariant& variant,
                                                      AudioSource source);
    std::shared_ptr<StreamingAsrManager> getEngine(AudioSource source) const;
    // Forgets the engine without cleaning it up.
    void removeEngine(AudioSource source);

    // Cancels every stream, resets every engine (failures only logged),
    // empties both tables and drops the model set.
    void cleanup();

private:
    template <typename T>
    using Pending = std::shared_future<std::shared_ptr<T>>;

    std::shared_ptr<SlidingWindowAsrManager> startStream(AudioSource source,
                                                         const SlidingWindowAsrConfig& config);
    std::shared_ptr<StreamingAsrManager> loadEngine(const StreamingModelVariant& variant,
                                                    AudioSource source);

    const AppLogger logger_;
    const ModelLoader modelLoader_;
    const EngineFactory engineFactory_;

    // Held while the model set loads, so it loads once.
    std::mutex loadingMutex_;
    mutable std::mutex mutex_;
    std::optional<AsrModels> loadedModels_;
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams_;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines_;
    // Creations in progress, per source.
    std::map<AudioSource, Pending<SlidingWindowAsrManager>> pendingStreams_;
    std::map<AudioSource, Pending<StreamingAsrManager>> pendingEngines_;
};

} // namespace kestrune
