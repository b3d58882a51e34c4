/*
 * Keeps one table of streams and one of engines, keyed by audio source, and fills both through
 * createOnce. A creation is announced as pending under mutex_, runs without the lock, and is then
 * moved into its table, so overlapping calls for one source share a single result. Streams are
 * built over the model set that loadModels fetches on first need, while engines load their own
 * models. cleanup works on copies of the tables and empties the originals at the end.
 */
#include "SlidingWindowAsrSession.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "SlidingWindowAsrError.h"

#include <exception>
#include <string>
#include <utility>

namespace kestrune {

namespace {

// Both calls must name the same version and precision, so that the set being loaded is the one
// that was downloaded.
AsrModels downloadAndLoadDefaultModels() {
    const std::filesystem::path folder = AsrModels::download(
        std::nullopt, false, AsrModelVersion::v3, ParakeetEncoderPrecision::int8, {});
    return AsrModels::load(folder, AsrModels::defaultConfiguration(), AsrModelVersion::v3,
                           ParakeetEncoderPrecision::int8, std::nullopt, {});
}

std::unique_ptr<StreamingAsrManager> makeDefaultEngine(const StreamingModelVariant& variant) {
    return variant.createManager(std::nullopt);
}

// What a creation found for its source instead of creating.
enum class Found {
    existing,
    inProgress,
};

// The entry of `source` in `table`, created by `make` when there is none.
// A call that overlaps a creation for the same source waits for it and
// returns its result or rethrows its error. `note` is told about an entry
// that was already there, and before such a wait.
template <typename T, typename Make, typename Note>
std::shared_ptr<T>
createOnce(std::mutex& mutex, std::map<AudioSource, std::shared_ptr<T>>& table,
           std::map<AudioSource, std::shared_future<std::shared_ptr<T>>>& pending,
           AudioSource source, const Note& note, const Make& make) {
    // Belongs to the call that does the creating; the others wait on a shared future taken from
    // it.
    std::promise<std::shared_ptr<T>> promise;
    {
        std::unique_lock lock(mutex);
        if (const auto existing = table.find(source); existing != table.end()) {
            std::shared_ptr<T> entry = existing->second;
            // Released first, so that note does its logging without blocking other users of the
            // tables.
            lock.unlock();
            note(Found::existing);
            return entry;
        }
        if (const auto running = pending.find(source); running != pending.end()) {
            // Copied before unlocking, because the creating call erases the pending entry when it
            // is done. The copy stays valid after that.
            const std::shared_future<std::shared_ptr<T>> creation = running->second;
            lock.unlock();
            note(Found::inProgress);
            return creation.get();
        }
        // Added under the same lock as the two lookups. Otherwise two calls could both find
        // nothing and both create.
        pending.emplace(source, promise.get_future().share());
    }
    try {
        // Runs without the lock. startStream locks the same mutex through loadedModels, so holding
        // it here would deadlock.
        std::shared_ptr<T> created = make();
        {
            const std::lock_guard lock(mutex);
            // The entry appears and the pending mark goes in one locked step. With a gap between
            // them, a third call could find neither and create a second object.
            table[source] = created;
            pending.erase(source);
        }
        promise.set_value(created);
        return created;
    } catch (...) {
        {
            const std::lock_guard lock(mutex);
            // Nothing was put in the table, so once the mark is gone a later call starts afresh.
            // Calls already waiting get this same error through the promise.
            pending.erase(source);
        }
        promise.set_exception(std::current_exception());
        throw;
    }
}

} // namespace

SlidingWindowAsrSession::SlidingWindowAsrSession()
    : SlidingWindowAsrSession(downloadAndLoadDefaultModels, makeDefaultEngine) {}

SlidingWindowAsrSession::SlidingWindowAsrSession(ModelLoader modelLoader,
                                                 EngineFactory engineFactory)
    : logger_(std::string(LoggerCategories::slidingWindowAsrSession))
    , modelLoader_(std::move(modelLoader))
    , engineFactory_(std::move(engineFactory)) {
    logger_.info("Created new SlidingWindowAsrSession");
}

SlidingWindowAsrSession::~SlidingWindowAsrSession() = default;

// loadingMutex_ is held for the whole load, so a second caller waits and then finds the set
// present. mutex_ is taken only for short moments, which keeps lookups free during a long load. If
// the loader throws, nothing is stored and the next call tries again.
void SlidingWindowAsrSession::loadModels() {
    const std::lock_guard loading(loadingMutex_);
    {
        const std::lock_guard lock(mutex_);
        if (loadedModels_) {
            logger_.info("Models already loaded, skipping initialization");
            return;
        }
    }
    logger_.info("Loading ASR models for session...");
    AsrModels models = modelLoader_();
    {
        const std::lock_guard lock(mutex_);
        loadedModels_ = std::move(models);
    }
    logger_.info("ASR models loaded successfully");
}

// Hands out a copy made under the lock, so a caller's set stays in place when cleanup drops the
// session's own.
std::optional<AsrModels> SlidingWindowAsrSession::loadedModels() const {
    const std::lock_guard lock(mutex_);
    return loadedModels_;
}

// Both lambdas capture by reference, which holds because createOnce has finished with them when it
// returns.
std::shared_ptr<SlidingWindowAsrManager>
SlidingWindowAsrSession::createStream(AudioSource source, const SlidingWindowAsrConfig& config) {
    const std::string name = SlidingWindowAsrError::sourceName(source);
    return createOnce(
        mutex_, streams_, pendingStreams_, source,
        [&](Found found) {
            if (found == Found::existing) {
                logger_.warning("Stream already exists for source: " + name +
                                ". Returning existing stream.");
            } else {
                logger_.info("Waiting for the stream being created for source: " + name);
            }
        },
        [&] { return startStream(source, config); });
}

// Builds a manager and returns it only once it is streaming. If any step throws, createOnce enters
// nothing in the table and passes the error to every waiting call.
std::shared_ptr<SlidingWindowAsrManager>
SlidingWindowAsrSession::startStream(AudioSource source, const SlidingWindowAsrConfig& config) {
    if (!loadedModels()) {
        loadModels();
    }
    const std::optional<AsrModels> models = loadedModels();
    // The set was read again after loading, and a cleanup on another thread may have dropped it in
    // between.
    if (!models) {
        throw SlidingWindowAsrError::modelsNotLoaded();
    }
    logger_.info("Creating new stream for source: " + SlidingWindowAsrError::sourceName(source));
    auto manager = std::make_shared<SlidingWindowAsrManager>(config);
    manager->loadModels(*models);
    manager->startStreaming(source);
    return manager;
}

// Returns null when the source has no entry, which includes a stream that is still being created.
std::shared_ptr<SlidingWindowAsrManager>
SlidingWindowAsrSession::getStream(AudioSource source) const {
    const std::lock_guard lock(mutex_);
    const auto entry = streams_.find(source);
    return entry == streams_.end() ? nullptr : entry->second;
}

// Only the session's reference goes; a caller that still holds the pointer keeps the manager
// alive. A creation in progress is not affected and still adds its entry when it finishes.
void SlidingWindowAsrSession::removeStream(AudioSource source) {
    const std::lock_guard lock(mutex_);
    if (streams_.erase(source) > 0) {
        logger_.info("Removed stream for source: " + SlidingWindowAsrError::sourceName(source));
    }
}

// A snapshot: streams added or removed later do not show in it, and its pointers keep the managers
// alive.
std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>>
SlidingWindowAsrSession::activeStreams() const {
    const std::lock_guard lock(mutex_);
    return streams_;
}

// Uses its own pending table, so creating an engine never waits for a stream being created for the
// same source.
std::shared_ptr<StreamingAsrManager>
SlidingWindowAsrSession::createEngine(const StreamingModelVariant& variant, AudioSource source) {
    const std::string name = SlidingWindowAsrError::sourceName(source);
    return createOnce(
        mutex_, engines_, pendingEngines_, source,
        [&](Found found) {
            if (found == Found::existing) {
                logger_.warning("Engine already exists for source: " + name +
                                ". Returning existing engine.");
            } else {
                logger_.info("Waiting for the engine being created for source: " + name);
            }
        },
        [&] { return loadEngine(variant, source); });
}

std::shared_ptr<StreamingAsrManager>
SlidingWindowAsrSession::loadEngine(const StreamingModelVariant& variant, AudioSource source) {
    logger_.info("Creating " + std::string(variant.displayName()) +
                 " engine for source: " + SlidingWindowAsrError::sourceName(source));
    // Loaded before it is returned, so an engine reaches the table only with its models in place.
    // If loading throws, the engine is destroyed here.
    std::shared_ptr<StreamingAsrManager> engine = engineFactory_(variant);
    engine->loadModels();
    return engine;
}

// Like getStream, returns null while the engine is still loading.
std::shared_ptr<StreamingAsrManager> SlidingWindowAsrSession::getEngine(AudioSource source) const {
    const std::lock_guard lock(mutex_);
    const auto entry = engines_.find(source);
    return entry == engines_.end() ? nullptr : entry->second;
}

void SlidingWindowAsrSession::removeEngine(AudioSource source) {
    const std::lock_guard lock(mutex_);
    if (engines_.erase(source) > 0) {
        logger_.info("Removed engine for source: " + SlidingWindowAsrError::sourceName(source));
    }
}

// Copies both tables, stops their contents without holding mutex_, then empties the tables. After
// that, the next createStream loads the model set again.
void SlidingWindowAsrSession::cleanup() {
    logger_.info("Cleaning up SlidingWindowAsrSession...");
    std::map<AudioSource, std::shared_ptr<SlidingWindowAsrManager>> streams;
    std::map<AudioSource, std::shared_ptr<StreamingAsrManager>> engines;
    {
        // The copied pointers keep each object alive during the loops even if its entry is removed
        // meanwhile.
        const std::lock_guard lock(mutex_);
        streams = streams_;
        engines = engines_;
    }
    for (const auto& [source, stream] : streams) {
        stream->cancel();
        logger_.info("Cancelled stream for source: " + SlidingWindowAsrError::sourceName(source));
    }
    for (const auto& [source, engine] : engines) {
        try {
            engine->reset();
        } catch (...) {
            // A failed reset does not keep the engine.
        }
        logger_.info("Reset engine for source: " + SlidingWindowAsrError::sourceName(source));
    }
    {
        const std::lock_guard lock(mutex_);
        // The local copies still hold the stopped objects, so these are not destroyed while mutex_
        // is held.
        streams_.clear();
        engines_.clear();
        loadedModels_.reset();
    }
    logger_.info("SlidingWindowAsrSession cleanup complete");
}

} // namespace kestrune
