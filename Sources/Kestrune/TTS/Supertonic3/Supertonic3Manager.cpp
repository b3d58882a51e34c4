/*
 * Runs the engine's life cycle and joins the speech of single chunks into one recording.
 * initialize() builds a model store, a character table and a synthesizer in local variables and
 * publishes store and synthesizer together at the end; synthesize() copies that pair and works on
 * the copies; cleanup() withdraws the pair and then unloads the store. Two mutexes share the work:
 * one serialises initialize() and cleanup() for their whole length, the other is held just long
 * enough to read or swap the pair. Where both are needed, the lifecycle mutex is taken first, and
 * that order must be kept to avoid a deadlock.
 */
#include "Supertonic3Manager.h"

#include "Assets/Supertonic3ModelStore.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Pipeline/Preprocess/Supertonic3TextChunker.h"
#include "Supertonic3Error.h"

#include <cmath>
#include <fstream>
#include <new>
#include <sstream>
#include <stdexcept>

namespace kestrune {

namespace {

// Only the listed values reach ml::name(); a number cast to the enum from outside them is logged
// as "unknown".
std::string computeUnitsLogName(ml::MLComputeUnits units) {
    switch (units) {
    case ml::MLComputeUnits::cpuOnly:
    case ml::MLComputeUnits::cpuAndGPU:
    case ml::MLComputeUnits::all:
    case ml::MLComputeUnits::cpuAndNeuralEngine:
        return ml::name(units);
    }
    return "unknown";
}

std::string readIndexerText(const std::filesystem::path& file) {
    // Opening a folder as a stream succeeds on some platforms and would then look like an empty
    // file, so folders are refused first. A missing path is not a folder and fails at the open
    // below.
    if (std::filesystem::is_directory(file)) {
        throw std::runtime_error(file.string() + " is a folder, not a file");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot open " + file.string());
    }
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return std::move(buffer).str();
}

// silenceDuration x sampleRate zero samples, in 32-bit float and truncated;
// none below 1.
std::size_t silenceSampleCount(float silenceDuration, int sampleRate) {
    const float samples = silenceDuration * static_cast<float>(sampleRate);
    // Tested before the cast, because converting NaN, an infinity or a value of 2^63 and above to
    // a 64-bit integer is undefined. The bound is 2^63 itself, since a float cannot hold the
    // largest 64-bit integer exactly.
    if (!std::isfinite(samples) || samples >= 9223372036854775808.0F) {
        throw Supertonic3Error::inferenceFailed("silence", "a silence of " +
                                                               std::to_string(silenceDuration) +
                                                               " s has no sample count");
    }
    // 0.3 s at 44100 Hz comes to just over 13230 in float and is cut to 13230 samples.
    const auto count = static_cast<std::int64_t>(samples);
    return count < 1 ? 0 : static_cast<std::size_t>(count);
}

} // namespace

Supertonic3Manager::Supertonic3Manager(std::optional<std::filesystem::path> directory,
                                       ml::MLComputeUnits computeUnits,
                                       Supertonic3VectorEstimator vectorEstimator)
    : logger_(std::string(LoggerCategories::supertonic3Manager))
    , directory_(std::move(directory))
    , computeUnits_(computeUnits)
    , vectorEstimatorOption_(vectorEstimator) {}

std::unique_ptr<Supertonic3Manager>
Supertonic3Manager::downloadAndCreate(std::optional<std::filesystem::path> cacheDirectory,
                                      ml::MLComputeUnits computeUnits,
                                      Supertonic3VectorEstimator vectorEstimator) {
    auto manager = std::make_unique<Supertonic3Manager>(std::move(cacheDirectory), computeUnits,
                                                        vectorEstimator);
    // If this throws, the unique_ptr destroys the manager and the caller receives only the error.
    manager->initialize();
    return manager;
}

bool Supertonic3Manager::isAvailable() const {
    const std::lock_guard lock(stateMutex_);
    // Testing the synthesizer alone is enough, because store and synthesizer are set and cleared
    // together under this mutex.
    return synthesizer_.has_value();
}

void Supertonic3Manager::initialize() {
    // A second caller waits here while the first one loads, then finds the engine available and
    // returns without loading again.
    const std::lock_guard lifecycle(lifecycleMutex_);
    if (isAvailable()) {
        return;
    }
    auto store =
        std::make_shared<Supertonic3ModelStore>(directory_, computeUnits_, vectorEstimatorOption_);
    // Kept outside the try block below, so the store's own errors are not relabelled as a
    // character table failure.
    store->loadIfNeeded();
    const std::filesystem::path indexerFile = store->unicodeIndexerURL();
    std::vector<std::int64_t> indexer;
    try {
        indexer = Supertonic3UnicodeProcessor::decodeIndexer(readIndexerText(indexerFile));
    } catch (const std::exception& error) {
        throw Supertonic3Error::unicodeIndexerLoadFailed(error.what());
    }
    // The synthesizer takes its own shared reference to the store, so this has to come before
    // `store` is moved into the member.
    Supertonic3Synthesizer synthesizer(
        AppLogger(std::string(LoggerCategories::supertonic3Synthesizer)), store,
        Supertonic3UnicodeProcessor(std::move(indexer)));
    {
        // Everything that can take long or fail on a file is done by now, so isAvailable() and
        // synthesize() are not held up by loading.
        const std::lock_guard lock(stateMutex_);
        store_ = std::move(store);
        synthesizer_ = std::move(synthesizer);
    }
    logger_.info("Supertonic-3 ready (compute units: " + computeUnitsLogName(computeUnits_) + ")");
}

Supertonic3Manager::Synthesis Supertonic3Manager::synthesize(const std::string& text,
                                                             const std::string& language,
                                                             const Supertonic3VoiceStyle& style,
                                                             int totalSteps, float speed,
                                                             float silenceDuration) const {
    std::optional<Supertonic3Synthesizer> synthesizer;
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        const std::lock_guard lock(stateMutex_);
        // The copies share ownership of the store, so a cleanup() during this call does not
        // destroy it. It does unload the models, so a later chunk may then fail with
        // notInitialized.
        synthesizer = synthesizer_;
        store = store_;
    }
    if (!synthesizer || !store) {
        throw Supertonic3Error::notInitialized();
    }
    // The language is not validated here: an unknown code takes the Latin limit and is refused by
    // infer(). With no chunks, emptyText is reported first.
    const int limit = Supertonic3Constants::isCJKLanguage(language)
                          ? Supertonic3Constants::maxChunkLengthCJK
                          : Supertonic3Constants::maxChunkLengthLatin;
    const std::vector<std::string> chunks = Supertonic3TextChunker::chunk(text, limit);
    if (chunks.empty()) {
        throw Supertonic3Error::emptyText();
    }
    // Worked out before the first inference, so an impossible silence fails at once, even for a
    // text of one chunk that needs none.
    const std::size_t silence = silenceSampleCount(silenceDuration, store->config().ae.sampleRate);
    Synthesis synthesis;
    try {
        for (std::size_t index = 0; index < chunks.size(); ++index) {
            Supertonic3Synthesizer::Result chunk =
                synthesizer->infer(chunks[index], language, style, totalSteps, speed);
            // The first chunk's buffer is taken over without copying, and no silence precedes it.
            // Chunks of 1.0, 2.0 and 1.5 s with 0.3 s of silence add up to 1.0 + 2.3 + 1.8 = 5.1
            // s.
            if (index == 0) {
                synthesis.samples = std::move(chunk.samples);
                synthesis.duration = chunk.duration;
                continue;
            }
            synthesis.samples.insert(synthesis.samples.end(), silence, 0.0F);
            synthesis.samples.insert(synthesis.samples.end(), chunk.samples.begin(),
                                     chunk.samples.end());
            synthesis.duration += chunk.duration + silenceDuration;
        }
    } catch (const std::bad_alloc&) {
        // A silence whose count fits 64 bits can still be too large to store: the vector throws
        // length_error beyond its maximum size and bad_alloc when memory runs out, so both are
        // translated.
        throw Supertonic3Error::inferenceFailed("silence",
                                                "the joined audio does not fit in memory");
    } catch (const std::length_error&) {
        throw Supertonic3Error::inferenceFailed("silence",
                                                "the joined audio does not fit in memory");
    }
    return synthesis;
}

void Supertonic3Manager::cleanup() {
    const std::lock_guard lifecycle(lifecycleMutex_);
    std::shared_ptr<Supertonic3ModelStore> store;
    {
        const std::lock_guard lock(stateMutex_);
        // Taken out under the lock but unloaded after its release, so new syntheses are refused at
        // once and do not wait for the unloading. On a second call the pointer is null and nothing
        // happens.
        store = std::move(store_);
        store_.reset();
        synthesizer_.reset();
    }
    if (store) {
        store->unload();
    }
}

} // namespace kestrune
