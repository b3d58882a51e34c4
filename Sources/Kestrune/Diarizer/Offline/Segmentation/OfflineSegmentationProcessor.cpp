/*
 * Cuts audio into windows at a fixed step, runs the segmentation model on them in batches and
 * decodes the scores into log probabilities and 0/1 speaker weights. process drives it all: after
 * a warm-up it fills a pooled input, predicts, picks and checks the output with selectOutput and
 * readShape, and has decodeWindow build one chunk per window. A chunk goes to the optional handler
 * first and is then moved into the result. SegmentationStatistics gathers timings and frame counts
 * along the way for the closing log lines. Stop requests are checked between these steps and end
 * the call with an exception, without a partial result.
 */
#include "OfflineSegmentationProcessor.h"

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Core/VDSPOperations.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Logging/ProfilingLogWriter.h"
#include "SegmentationStatistics.h"
#include "SegmentationWindowBuffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

// Input feature name the model has to accept; the warm-up and the real batches both use it.
constexpr const char* audioInput = "audio";

std::string describe(const std::exception& error) {
    return error.what();
}

// The output the scores are read from: "segments", else "log_probs", else
// the first other output holding a multi-array.
ml::MLMultiArray selectOutput(const ml::MLFeatureProvider& outputs, const ml::MLModel& model) {
    for (const char* name : {"segments", "log_probs"}) {
        // A preferred name that exists but holds no multi-array is passed over like a missing one.
        if (const auto value = outputs.featureValue(name); value && value->multiArrayValue()) {
            return *value->multiArrayValue();
        }
    }
    for (const std::string& name : outputs.featureNames()) {
        if (const auto value = outputs.featureValue(name); value && value->multiArrayValue()) {
            return *value->multiArrayValue();
        }
    }
    // The message lists the outputs the model declares, not just those this prediction returned.
    std::string available;
    for (const ml::MLFeatureDescription& output : model.modelDescription().outputs) {
        available += (available.empty() ? "\"" : ", \"") + output.name + "\"";
    }
    throw OfflineDiarizationError::processingFailed(
        "Segmentation model missing expected multiarray output. Available: [" + available + "]");
}

struct OutputShape {
    std::int64_t windows = 1;
    std::int64_t frames = 0;
    std::int64_t classes = 0;
};

// Accepts windows × frames × classes, or frames × classes for a single window. The two-dimensional
// form therefore passes the window check below just for a batch of one.
OutputShape readShape(const ml::MLMultiArray& output, std::int64_t windowsSent) {
    const std::vector<std::int64_t>& shape = output.shape();
    OutputShape result;
    if (shape.size() == 3) {
        result = {shape[0], shape[1], shape[2]};
    } else if (shape.size() == 2) {
        result = {1, shape[0], shape[1]};
    } else {
        throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " +
                                                        ShapeText::bracketed(shape));
    }
    // Must be ruled out here, since process divides the window duration by the frame count and
    // decodeWindow reads class 0 of each frame.
    if (result.frames == 0 || result.classes == 0) {
        throw OfflineDiarizationError::processingFailed("Segmentation output shape " +
                                                        ShapeText::bracketed(shape) +
                                                        " has no frames or no classes");
    }
    // process looks up the offset of each returned window by its position in the batch, so the two
    // counts have to agree.
    if (result.windows != windowsSent) {
        throw OfflineDiarizationError::processingFailed(
            "Segmentation output shape " + ShapeText::bracketed(shape) + " holds " +
            std::to_string(result.windows) + " windows for a batch of " +
            std::to_string(windowsSent));
    }
    return result;
}

// The frame's winning class: the first of the largest scores.
std::size_t winningClass(std::span<const float> row) {
    std::size_t winner = 0;
    float best = std::numeric_limits<float>::lowest();
    for (std::size_t c = 0; c < row.size(); ++c) {
        // The strict comparison keeps the first of equal scores: -2, 0.5, 0.5 gives class 1. NaN
        // never compares greater, so a row of nothing but NaN falls back to class 0.
        if (row[c] > best) {
            best = row[c];
            winner = c;
        }
    }
    return winner;
}

// Decodes one window's F × C scores into its chunk.
void decodeWindow(std::span<const float> scores, const OutputShape& shape, float onsetThreshold,
                  SegmentationStatistics& statistics, SegmentationChunk& chunk) {
    const auto& table = OfflineSegmentationProcessor::powerset();
    const std::size_t classes = static_cast<std::size_t>(shape.classes);
    const auto frames = static_cast<std::size_t>(shape.frames);
    chunk.logProbs = FrameMatrix(frames, classes);
    chunk.speakerWeights = FrameMatrix(frames, OfflineSegmentationProcessor::speakerCount);
    std::vector<float> probabilities(classes);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::span<const float> row = scores.subspan(f * classes, classes);
        const std::size_t winner = winningClass(row);
        // Subtracting the log of the summed exponentials makes the frame's probabilities add up to
        // 1. Two classes scored 0 and 0 have lse 0.693, so each gets -0.693 and probability 0.5.
        // Scores that are already normalised have lse 0 and stay as they are.
        const float lse = VDSPOperations::logSumExp(row);
        const std::span<float> logProbabilities = chunk.logProbs[f];
        for (std::size_t c = 0; c < classes; ++c) {
            logProbabilities[c] = row[c] - lse;
            probabilities[c] = std::exp(logProbabilities[c]);
        }
        statistics.addFrame(probabilities, winner);

        // A winner beyond the table is mapped to its last entry, the one with three speakers,
        // instead of indexing past the end.
        const std::size_t k = std::min<std::size_t>(winner, table.size() - 1);
        const std::span<float> weights = chunk.speakerWeights[f];
        // Class 0 is the empty set, so a frame it wins sets no weight. Otherwise each speaker of
        // the set gets a full 1, however narrow the win.
        if (!table[k].empty()) {
            statistics.addSpeechFrame(probabilities[k], probabilities[0]);
            for (const int speaker : table[k]) {
                weights[static_cast<std::size_t>(speaker)] = 1.0f;
            }
        }
        // Probability of anything but silence, which can pass the threshold although class 0 wins:
        // 0.4 for silence against 0.3 and 0.3 gives speech 0.6. It feeds the statistics and leaves
        // the weights alone. The clamp absorbs rounding in exp.
        const float speech = std::clamp(1.0f - probabilities[0], 0.0f, 1.0f);
        if (speech >= onsetThreshold) {
            statistics.addMaskSpeechFrame();
        }
    }
}

// The text names three counters by index, so it has to change together with speakerCount.
std::string speakerFrameCounts(const SegmentationChunk& chunk, float onsetThreshold) {
    std::array<std::int64_t, OfflineSegmentationProcessor::speakerCount> counts{};
    for (const std::span<const float> weights : chunk.speakerWeights) {
        for (std::size_t s = 0; s < counts.size(); ++s) {
            counts[s] += weights[s] >= onsetThreshold ? 1 : 0;
        }
    }
    return "Chunk 0 speaker frame counts: [" + std::to_string(counts[0]) + ", " +
           std::to_string(counts[1]) + ", " + std::to_string(counts[2]) + "]";
}

} // namespace

// Creates a memory optimizer of its own; the other constructor takes one the caller already has.
OfflineSegmentationProcessor::OfflineSegmentationProcessor(RetainedScores retained)
    : OfflineSegmentationProcessor(std::make_shared<ml::ANEMemoryOptimizer>(), retained) {}

OfflineSegmentationProcessor::OfflineSegmentationProcessor(
    std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer, RetainedScores retained)
    : logger_("OfflineSegmentation")
    , signposter_("com.kestrune.diarization", "PointsOfInterest")
    , memoryOptimizer_(std::move(memoryOptimizer))
    , retained_(retained) {}

// Maps a class index to the window-local speakers talking at once: 0 is silence, 1 to 3 one
// speaker, 4 to 6 a pair, 7 all three. Class 5, for example, sets speakers 0 and 2. The order has
// to match the model's classes, and the entries index the weight columns, so they must stay below
// speakerCount.
const std::array<std::vector<int>, 8>& OfflineSegmentationProcessor::powerset() {
    static const std::array<std::vector<int>, 8> table = {
        std::vector<int>{}, {0}, {1}, {2}, {0, 1}, std::vector<int>{0, 2}, {1, 2}, {0, 1, 2},
    };
    return table;
}

const AppLogger& OfflineSegmentationProcessor::profilingLogger() {
    static const AppLogger logger("OfflineSegmentation");
    return logger;
}

// Runs one silent window through the model ahead of the timed predictions, so first-use costs stay
// out of the statistics. A failure is logged and swallowed, because the warm-up result is not
// needed.
void OfflineSegmentationProcessor::warmUp(const ml::MLModel& model, std::int64_t chunkSize) const {
    try {
        ml::MLMultiArray input = memoryOptimizer_->getPooledBuffer(
            "offline_segmentation_warmup_" + std::to_string(chunkSize), {1, 1, chunkSize},
            ml::MLMultiArrayDataType::float32);
        // Makes the window silent whatever the pooled buffer held before.
        input.reset(0.0);
        const ml::ZeroCopyDiarizerFeatureProvider features(
            {{audioInput, ml::MLFeatureValue(input)}});
        [[maybe_unused]] const auto ignored = model.prediction(features);
    } catch (const std::exception& error) {
        logger_.debug("Segmentation warmup skipped due to error: " + describe(error));
    }
}

SegmentationOutput OfflineSegmentationProcessor::process(const AudioSampleSource& audioSource,
                                                         const ml::MLModel& segmentationModel,
                                                         const OfflineDiarizerConfig& config,
                                                         const ChunkHandler& chunkHandler,
                                                         const std::stop_token& stopToken) const {
    const std::int64_t totalSamples = audioSource.sampleCount();
    // Empty audio is reported as an error before the model is touched.
    if (totalSamples < 1) {
        throw OfflineDiarizationError::noSpeechDetected();
    }
    const std::int64_t chunkSize = config.samplesPerWindow();
    const std::int64_t stepSize = config.samplesPerStep();
    const double sampleRate = static_cast<double>(config.segmentation.sampleRate);
    const float onsetThreshold = config.segmentation.speechOnsetThreshold;
    logger_.debug("Offline segmentation: chunkSize=" + std::to_string(chunkSize) + ", stepSize=" +
                  std::to_string(stepSize) + ", totalSamples=" + std::to_string(totalSamples));

    SegmentationStatistics statistics;
    SegmentationWindowBuffer window(chunkSize, stepSize);
    std::vector<std::int64_t> offsets;
    offsets.reserve(maxBatchSize);
    SegmentationOutput output;
    output.numSpeakers = speakerCount;
    std::int64_t chunkIndex = 0;
    // A missing handler starts out inactive. Once a handler answers stop, it is not called again,
    // but the remaining windows are still processed and returned.
    bool handlerActive = static_cast<bool>(chunkHandler);

    warmUp(segmentationModel, chunkSize);
    CancellationError::throwIfStopRequested(stopToken);

    for (std::int64_t nextOffset = 0; nextOffset < totalSamples;) {
        offsets.clear();
        // A window starts at each multiple of stepSize below totalSamples: 400 samples with a step
        // of 160 give offsets 0, 160 and 320. The last windows can thus reach past the end of the
        // audio. stepSize must be positive for the loop to advance.
        while (nextOffset < totalSamples && std::int64_t(offsets.size()) < maxBatchSize) {
            offsets.push_back(nextOffset);
            nextOffset += stepSize;
        }
        const std::int64_t batchSize = std::int64_t(offsets.size());

        // The batch size is part of the key because the last batch can be smaller and then needs a
        // buffer of another shape.
        ml::MLMultiArray input = memoryOptimizer_->getPooledBuffer(
            "offline_segmentation_audio_" + std::to_string(batchSize) + "_" +
                std::to_string(chunkSize),
            {batchSize, 1, chunkSize}, ml::MLMultiArrayDataType::float32);
        const Clock::time_point preparationStart = Clock::now();
        for (std::int64_t b = 0; b < batchSize; ++b) {
            // One window buffer serves the whole run, so its samples have to be copied into the
            // batch before the next fill.
            window.fill(audioSource, offsets[static_cast<std::size_t>(b)]);
            ml::ANEMemoryOptimizer::optimizedCopy(window.samples(), input, b * chunkSize, false);
        }
        statistics.addPreparation(Clock::now() - preparationStart, batchSize);

        const ml::ZeroCopyDiarizerFeatureProvider features(
            {{audioInput, ml::MLFeatureValue(input)}});
        // Declared outside the block so that the outputs outlive the signpost interval, which is
        // meant to span the prediction and not the decoding.
        ml::MLDictionaryFeatureProvider outputs({});
        {
            const Signposter::Interval interval =
                signposter_.beginInterval("Segmentation Model Prediction");
            // Last chance to stop before the model call; the clock starts after it, so the check
            // is not timed.
            CancellationError::throwIfStopRequested(stopToken);
            const Clock::time_point predictionStart = Clock::now();
            outputs = segmentationModel.prediction(features);
            statistics.addPrediction(Clock::now() - predictionStart);
        }

        const ml::MLMultiArray scores = selectOutput(outputs, segmentationModel);
        const OutputShape shape = readShape(scores, batchSize);
        // Logged without stopping: decodeWindow still handles such output by mapping the surplus
        // classes to the last table entry.
        if (shape.classes > std::int64_t(powerset().size())) {
            logger_.error("Segmentation model returned " + std::to_string(shape.classes) +
                          " classes but only " + std::to_string(powerset().size()) +
                          " powerset entries available");
        }
        // The frames divide the window evenly: 10 s over 500 frames is 0.02 s each.
        const double frameDuration =
            config.segmentation.windowDurationSeconds / static_cast<double>(shape.frames);
        const std::int64_t valuesPerWindow = shape.frames * shape.classes;
        // One flat copy of the batch, window after window, so window b begins at b *
        // valuesPerWindow.
        const std::vector<float> values =
            ml::MultiArrayValues::floats(scores, shape.windows * valuesPerWindow);

        for (std::int64_t b = 0; b < shape.windows; ++b) {
            SegmentationChunk chunk;
            chunk.chunkIndex = chunkIndex;
            // Position of the window in the recording: offset 32000 at 16000 samples per second is
            // 2 s.
            chunk.chunkOffsetSeconds =
                static_cast<double>(offsets[static_cast<std::size_t>(b)]) / sampleRate;
            chunk.frameDuration = frameDuration;
            output.chunkOffsets.push_back(chunk.chunkOffsetSeconds);
            decodeWindow(std::span<const float>(values).subspan(
                             static_cast<std::size_t>(b * valuesPerWindow),
                             static_cast<std::size_t>(valuesPerWindow)),
                         shape, onsetThreshold, statistics, chunk);
            // The handler and the debug line below read the chunk, so both must come before its
            // matrices are moved into the output.
            if (handlerActive && chunkHandler(chunk) == SegmentationChunkContinuation::stop) {
                handlerActive = false;
            }
            if (chunkIndex == 0) {
                logger_.debug(speakerFrameCounts(chunk, onsetThreshold));
            }
            // In the other mode output.logProbs stays empty; the handler has still seen the
            // values.
            if (retained_ == RetainedScores::logProbabilitiesAndWeights) {
                output.logProbs.push_back(std::move(chunk.logProbs));
            }
            output.speakerWeights.push_back(std::move(chunk.speakerWeights));
            ++chunkIndex;
        }
        // Overwritten by each batch, so the returned values are those of the last one.
        output.numFrames = shape.frames;
        output.frameDuration = frameDuration;
        // Checked after the last batch as well, so a late stop request discards even a finished
        // result.
        CancellationError::throwIfStopRequested(stopToken);
    }

    output.numChunks = chunkIndex;
    std::string timingLine;
    // summary runs once, before the first line is logged, and fills timingLine through the
    // reference; the test after the loop relies on that.
    for (const std::string& line :
         statistics.summary(output.numFrames, output.numChunks, output.frameDuration, timingLine)) {
        logger_.debug(line);
    }
    if (!timingLine.empty()) {
        ProfilingLogWriter::write(timingLine, profilingLogger());
    }
    return output;
}

} // namespace kestrune
