/*
 * Loads the voice-activity model and runs it over audio, chunk by chunk. A signal is cut into
 * chunks; each is brought to full length, put behind the tail of the chunk before it and given to
 * the model with the two recurrent state vectors, and the model's new vectors feed the next chunk.
 * Public entry points take the mutex once and then call the Locked functions, which expect it to
 * be held, since it guards the model and the pooled input buffers. Files and PCM buffers are
 * resampled before the lock is taken.
 */
#include "VadManager.h"

#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNames.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "VadError.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>

namespace kestrune {

namespace {

// The model's audio input is the context, meaning the tail of the previous chunk, followed by one
// full chunk.
constexpr std::int64_t audioInputLength =
    static_cast<std::int64_t>(VadState::contextLength + VadManager::chunkSize);
constexpr std::int64_t stateLength = static_cast<std::int64_t>(VadState::stateLength);

std::string lowercased(std::string_view text) {
    std::string result(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char character) { return std::tolower(character); });
    return result;
}

// The first `count` elements of an array as floats (fewer when it is
// shorter).
std::vector<float> leadingValues(const ml::MLMultiArray& array, std::int64_t count) {
    const std::int64_t available = std::min(count, array.count());
    std::vector<float> values(static_cast<std::size_t>(std::max<std::int64_t>(available, 0)));
    for (std::int64_t index = 0; index < available; ++index) {
        values[static_cast<std::size_t>(index)] = static_cast<float>(array.value(index));
    }
    return values;
}

// Clears the pooled array and writes the values from `offset` on, at most
// `limit` of them and never past its end.
void fill(ml::MLMultiArray& array, std::span<const float> values, std::int64_t offset,
          std::int64_t limit) {
    // Zeroing first means that a state or context shorter than its slot is followed by zeros, not
    // by values an earlier use may have left.
    array.reset(0.0);
    // Held at zero, because a negative room would turn into a huge size_t in the count below.
    const std::int64_t room = std::max<std::int64_t>(array.count() - offset, 0);
    const auto count =
        static_cast<std::size_t>(std::min({static_cast<std::int64_t>(values.size()), room, limit}));
    ml::ANEMemoryOptimizer::optimizedCopy(values.first(count), array, offset, false);
}

} // namespace

// The other constructors delegate here, so config_ is already set when loading reads the compute
// units from it. If loading then throws, the constructor fails and no detector without a model
// reaches the caller.
VadManager::VadManager(VadConfig config, std::optional<ml::MLModel> vadModel)
    : logger_("VadManager")
    , config_(config)
    , audioConverter_(static_cast<double>(sampleRate))
    , vadModel_(std::move(vadModel)) {}

VadManager::VadManager(VadConfig config, const DownloadProgressHandler& progressHandler)
    : VadManager(config, std::optional<ml::MLModel>()) {
    initializeByLoading(std::nullopt, progressHandler);
}

VadManager::VadManager(VadConfig config, const std::filesystem::path& modelDirectory,
                       const DownloadProgressHandler& progressHandler)
    : VadManager(config, std::optional<ml::MLModel>()) {
    initializeByLoading(modelDirectory, progressHandler);
}

VadManager::VadManager(VadConfig config, ml::MLModel vadModel)
    : VadManager(config, std::optional<ml::MLModel>(std::move(vadModel))) {
    logger_.info("VAD initialized with provided model");
}

bool VadManager::isAvailable() const {
    const std::lock_guard lock(mutex_);
    return vadModel_.has_value();
}

void VadManager::initializeByLoading(const std::optional<std::filesystem::path>& baseDirectory,
                                     const DownloadProgressHandler& progressHandler) {
    // A steady clock is unaffected by changes of the system time; the measured span includes a
    // download if one takes place.
    const auto start = std::chrono::steady_clock::now();
    loadUnifiedModel(baseDirectory, progressHandler);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", elapsed.count());
    logger_.info(std::string("VAD system initialized in ") + seconds + "s");
}

// Goes up one level because loadUnifiedModel appends "Models" to the base, whether it is this
// default or the caller's own directory.
std::filesystem::path VadManager::getDefaultBaseDirectory() {
    return ml::MLModelConfigurationUtils::defaultModelsDirectory().parent_path();
}

void VadManager::loadUnifiedModel(const std::optional<std::filesystem::path>& baseDirectory,
                                  const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path base = baseDirectory ? *baseDirectory : getDefaultBaseDirectory();
    const ModelNameSet& required = ModelNames::VAD::requiredModels();
    const std::vector<std::string> names(required.begin(), required.end());
    std::map<std::string, ml::MLModel> models = DownloadUtils::loadModels(
        Repo::vad, names, base / "Models", config_.computeUnits, std::nullopt, progressHandler);
    const auto found = models.find(std::string(ModelNames::VAD::sileroVadFile));
    if (found == models.end()) {
        logger_.error("Failed to load VAD model from downloaded models");
        throw VadError(VadError::Case::modelLoadingFailed);
    }
    // The lock covers just the hand-over of the model, not the slow download and loading before
    // it.
    const std::lock_guard lock(mutex_);
    vadModel_ = std::move(found->second);
    logger_.info("VAD model loaded successfully");
}

// The mutex is not recursive: code that already holds it must call processChunkLocked, as calling
// this method again would deadlock.
VadResult VadManager::processChunk(std::span<const float> chunk,
                                   const std::optional<VadState>& inputState) {
    const std::lock_guard lock(mutex_);
    return processChunkLocked(chunk, inputState);
}

VadResult VadManager::processChunkLocked(std::span<const float> chunk,
                                         const std::optional<VadState>& inputState) {
    if (!vadModel_) {
        throw VadError(VadError::Case::notInitialized);
    }
    // Started after the lock was obtained, so the reported time leaves out waiting for other
    // callers.
    const auto start = std::chrono::steady_clock::now();
    const VadState state = inputState ? *inputState : VadState::initial();

    std::vector<float> samples(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                  chunk.size(), chunkSize)));
    // A chunk of 1000 samples gets 3096 copies of its last one. Repeating it avoids the sudden
    // step that zeros would put into the signal.
    samples.resize(chunkSize, samples.empty() ? 0.0f : samples.back());
    // Taken after the padding, so there are enough samples to step back over; after a short chunk
    // the context may consist of repeated samples.
    std::vector<float> nextContext(samples.end() - VadState::contextLength, samples.end());

    ModelStep step = processUnifiedModel(samples, state, *vadModel_);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The threshold affects just the voice flag. The new state is returned to the caller and not
    // kept here, which lets separate streams share one detector.
    return VadResult{
        step.probability, step.probability >= config_.defaultThreshold, elapsed.count(),
        VadState{std::move(step.hiddenState), std::move(step.cellState), std::move(nextContext)}};
}

// Gives callers a single error type: a std::exception from the model run or from reading its
// outputs is logged and rethrown as modelProcessingFailed with its text.
VadManager::ModelStep VadManager::processUnifiedModel(std::span<const float> chunk,
                                                      const VadState& inputState,
                                                      const ml::MLModel& model) {
    try {
        return runModel(chunk, inputState, model);
    } catch (const std::exception& error) {
        logger_.error(std::string("Model processing failed: ") + error.what());
        throw VadError::modelProcessingFailed(error.what());
    }
}

VadManager::ModelStep VadManager::runModel(std::span<const float> chunk, const VadState& inputState,
                                           const ml::MLModel& model) {
    using ml::MLMultiArrayDataType;
    // The three inputs are requested from the shared memoryOptimizer_ under fixed names, so two
    // runs at once could write into the same buffers; the caller's lock prevents that.
    ml::MLMultiArray audio = memoryOptimizer_.getPooledBuffer(
        "vad_audio_input", {1, audioInputLength}, MLMultiArrayDataType::float32);
    ml::MLMultiArray hidden = memoryOptimizer_.getPooledBuffer("vad_hidden_state", {1, stateLength},
                                                               MLMultiArrayDataType::float32);
    ml::MLMultiArray cell = memoryOptimizer_.getPooledBuffer("vad_cell_state", {1, stateLength},
                                                             MLMultiArrayDataType::float32);

    constexpr auto contextLength = static_cast<std::int64_t>(VadState::contextLength);
    // Must come before the chunk is copied, because fill clears the whole array and not just the
    // context part.
    fill(audio, inputState.context, 0, contextLength);
    const std::int64_t chunkRoom = std::max<std::int64_t>(audio.count() - contextLength, 0);
    // Limited by the chunk, the space left behind the context and the chunk size, so that neither
    // the read nor the write runs past its end.
    const auto chunkCount = static_cast<std::size_t>(
        std::min<std::int64_t>({static_cast<std::int64_t>(chunk.size()), chunkRoom,
                                static_cast<std::int64_t>(chunkSize)}));
    ml::ANEMemoryOptimizer::optimizedCopy(chunk.first(chunkCount), audio, contextLength, false);
    fill(hidden, inputState.hiddenState, 0, stateLength);
    fill(cell, inputState.cellState, 0, stateLength);

    const ml::MLDictionaryFeatureProvider input({{"audio_input", ml::MLFeatureValue(audio)},
                                                 {"hidden_state", ml::MLFeatureValue(hidden)},
                                                 {"cell_state", ml::MLFeatureValue(cell)}});
    const ml::MLDictionaryFeatureProvider output = model.prediction(input);

    const std::optional<ml::MLMultiArray> probability = featureValue(output, {"vad_output"});
    if (!probability) {
        logger_.error("No vad output found");
        throw VadError::modelProcessingFailed("No VAD output");
    }
    const std::optional<ml::MLMultiArray> newHidden = featureValue(output, {"new_hidden_state"});
    if (!newHidden) {
        logger_.error("No new hidden state output found");
        throw VadError::modelProcessingFailed("No new hidden state output");
    }
    const std::optional<ml::MLMultiArray> newCell = featureValue(output, {"new_cell_state"});
    if (!newCell) {
        logger_.error("No new cell state output found");
        throw VadError::modelProcessingFailed("No new cell state output");
    }
    // An output array can exist and still have no elements; this keeps first.front() valid.
    const std::vector<float> first = leadingValues(*probability, 1);
    if (first.empty()) {
        throw VadError::modelProcessingFailed("No VAD output");
    }
    // The states are copied out as plain vectors, so the caller's VadState does not depend on the
    // model's arrays. One that comes out short is filled up with zeros on the next run.
    return ModelStep{first.front(), leadingValues(*newHidden, stateLength),
                     leadingValues(*newCell, stateLength)};
}

std::optional<ml::MLMultiArray>
VadManager::featureValue(const ml::MLFeatureProvider& output,
                         std::initializer_list<std::string_view> matchingSubstrings) {
    for (const std::string_view candidate : matchingSubstrings) {
        if (const std::optional<ml::MLFeatureValue> value = output.featureValue(candidate)) {
            if (const ml::MLMultiArray* array = value->multiArrayValue()) {
                return *array;
            }
        }
    }
    // The second pass tolerates other spellings: "vad_output" also finds "VAD_Output_1". The set
    // is sorted, so with several matching names the choice does not depend on the order in which
    // the model lists them.
    const std::set<std::string> names = output.featureNames();
    for (const std::string_view candidate : matchingSubstrings) {
        const std::string wanted = lowercased(candidate);
        const auto match = std::find_if(names.begin(), names.end(), [&](const std::string& name) {
            return lowercased(name).find(wanted) != std::string::npos;
        });
        if (match == names.end()) {
            continue;
        }
        // When the matching output is no multi-array, the search goes on with the next candidate,
        // not with the next matching name.
        if (const std::optional<ml::MLFeatureValue> value = output.featureValue(*match)) {
            if (const ml::MLMultiArray* array = value->multiArrayValue()) {
                return *array;
            }
        }
    }
    return std::nullopt;
}

// Holds the lock for the whole signal, so a chunk from another thread waits until the last chunk
// here is done.
std::vector<VadResult> VadManager::processAudioSamples(std::span<const float> samples) {
    const std::lock_guard lock(mutex_);
    return processAudioSamplesLocked(samples);
}

std::vector<VadResult> VadManager::processAudioSamplesLocked(std::span<const float> samples) {
    std::vector<VadResult> results;
    if (samples.empty()) {
        return results;
    }
    // Division rounded up: 10000 samples give (10000 + 4095) / 4096 = 3 results, the last from
    // 1808 samples.
    results.reserve((samples.size() + chunkSize - 1) / chunkSize);
    VadState state = VadState::initial();
    for (std::size_t start = 0; start < samples.size(); start += chunkSize) {
        const std::size_t length = std::min(chunkSize, samples.size() - start);
        VadResult result = processChunkLocked(samples.subspan(start, length), state);
        // Copied before the result is moved into the vector, since the move would leave its state
        // vectors empty.
        state = result.outputState;
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<VadResult> VadManager::process(std::span<const float> samples) {
    return processAudioSamples(samples);
}

// Decoding and resampling run before processAudioSamples takes the lock, so a long file does not
// hold up other callers during conversion.
std::vector<VadResult> VadManager::process(const std::filesystem::path& audioFile) {
    const std::vector<float> samples = audioConverter_.resampleAudioFile(audioFile);
    return processAudioSamples(samples);
}

std::vector<VadResult> VadManager::process(const AudioPCMBuffer& buffer) {
    const std::vector<float> samples = audioConverter_.resampleBuffer(buffer);
    return processAudioSamples(samples);
}

} // namespace kestrune
