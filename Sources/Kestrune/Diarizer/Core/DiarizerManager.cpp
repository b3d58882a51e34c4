/*
 * Cuts a recording into chunks and runs each through segmentation, masking, embedding extraction
 * and speaker assignment, then joins the timed segments. Chunks run strictly in order, because
 * each one may add or refine speakers that later chunks are matched against. The speaker database
 * is a member and outlives a call, while the padded sample buffer is shared only by the chunks of
 * one call. Models must be set through initialize before any embedding or diarization is asked
 * for.
 */
#include "DiarizerManager.h"

#include "Kestrune/Shared/Errors/DiarizerError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "TimedSegmentBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <string>

namespace kestrune {

namespace {

using Clock = std::chrono::steady_clock;

// The segmentation model always sees one 10 s window.
constexpr std::int64_t segmentationWindow = 160000;
// Seconds one frame of speaker activity counts for.
constexpr float frameSeconds = 0.016875f;
// A frame where the local speakers' activity sums to this much is overlap.
constexpr float overlapActivity = 2.0f;
// Threshold of the single-embedding path, in frames.
constexpr float singleEmbeddingThreshold = 10.0f;
// Sample counts beyond this are refused rather than converted.
constexpr double largestSampleCount = 9.0e15;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds rounded to whole seconds (halves away from zero) times the rate.
std::int64_t roundedSamples(float seconds, int sampleRate, const char* setting) {
    // Rounding comes before the multiplication, so 2.5 s becomes 3 s and, at 16000 Hz, 48000
    // samples.
    const double samples = std::round(double(seconds)) * double(sampleRate);
    // Converting a non-finite or out-of-range double to an integer is undefined, so this test must
    // stay ahead of the cast. The limit also leaves room for the later sums of sample positions.
    if (!std::isfinite(samples) || std::fabs(samples) > largestSampleCount) {
        throw DiarizerError::processingFailed(std::string("Invalid ") + setting + ": " +
                                              std::to_string(seconds) + " s");
    }
    return static_cast<std::int64_t>(samples);
}

} // namespace

// The distances are worked out once, here: the default threshold 0.7 gives 0.84 for matching and
// 0.56 for refining. A database put in later through setSpeakerManager brings its own values.
DiarizerManager::DiarizerManager(DiarizerConfig config)
    : logger_(std::string(LoggerCategories::diarizerManager))
    , config_(config)
    , speakerManager_(config.clusteringThreshold * 1.2f, config.clusteringThreshold * 0.8f,
                      config.minSpeechDuration, config.minEmbeddingUpdateDuration) {}

std::optional<ml::MLModel> DiarizerManager::segmentationModel() const {
    if (!models_) {
        return std::nullopt;
    }
    return models_->segmentationModel;
}

void DiarizerManager::initialize(DiarizerModels models) {
    logger_.info("Initializing diarization system");
    // The extractor is built before the models are moved from. If building it throws, the earlier
    // models and extractor both stay in place.
    embeddingExtractor_ = std::make_shared<EmbeddingExtractor>(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup() {
    // The extractor that remains is not enough to go on working: embedding extraction and
    // diarization both test for models first and throw notInitialized.
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

bool DiarizerManager::validateEmbedding(std::span<const float> embedding) const {
    return audioValidation_.validateEmbedding(embedding);
}

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) const {
    return audioValidation_.validateAudio(samples);
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager_.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> samples) {
    if (!embeddingExtractor_ || !models_) {
        throw DiarizerError(DiarizerError::Case::notInitialized);
    }
    const ml::MLFeatureDescription* output =
        models_->segmentationModel.modelDescription().output("segments");
    // Dimension 1 of the output shape is read below as the frame count, so at least two dimensions
    // are required.
    if (output == nullptr || output->shape.size() < 2) {
        throw DiarizerError::processingFailed(
            "Cannot determine segmentation frame count from model output shape");
    }
    // One mask row stands for a single speaker active in every frame, so the whole stretch goes
    // into one embedding.
    const std::vector<std::vector<float>> masks{
        std::vector<float>(std::size_t(output->shape[1]), 1.0f)};
    std::vector<std::vector<float>> embeddings =
        embeddingExtractor_->getEmbeddings(samples, masks, singleEmbeddingThreshold);
    if (embeddings.empty()) {
        throw DiarizerError(DiarizerError::Case::embeddingExtractionFailed);
    }
    // The vector is an element of a local, not a local itself, so without the move it would be
    // copied.
    return std::move(embeddings.front());
}

DiarizationResult DiarizerManager::performCompleteDiarization(std::span<const float> samples,
                                                              int sampleRate, double atTime) {
    if (!models_) {
        throw DiarizerError(DiarizerError::Case::notInitialized);
    }
    if (sampleRate != modelSampleRate) {
        throw DiarizerError::processingFailed("Sample rate " + std::to_string(sampleRate) +
                                              " Hz is not the models' 16000 Hz");
    }
    const std::int64_t chunkSize =
        roundedSamples(config_.chunkDuration, sampleRate, "chunk duration");
    const std::int64_t overlapSamples =
        roundedSamples(config_.chunkOverlap, sampleRate, "chunk overlap");
    // The distance between chunk starts. With 10 s chunks and 2 s overlap it is 128000 samples. A
    // negative step, from an overlap longer than the chunk, skips the loop below and yields no
    // segments.
    const std::int64_t step = chunkSize - overlapSamples;
    // A zero step would never advance the loop. Rounding can cause it with unequal settings: 10.4
    // s and 9.6 s both become 10 s.
    if (step == 0) {
        throw DiarizerError::processingFailed("Chunk overlap equals chunk duration");
    }
    // Reached only with a negative overlap, for example duration 0 s and overlap -1 s; the loop
    // would otherwise run over empty chunks.
    if (step > 0 && chunkSize < 1) {
        throw DiarizerError::processingFailed("Chunk duration rounds to no samples");
    }

    const DiarizerModels models = *models_;
    // The lower bound of 1 keeps a negative chunk size, possible when the step is negative, from
    // turning into a huge unsigned length.
    std::vector<float> chunkBuffer(std::size_t(std::max<std::int64_t>(chunkSize, 1)), 0.0f);
    std::vector<TimedSpeakerSegment> segments;
    ChunkTimings sums;
    const auto count = static_cast<std::int64_t>(samples.size());
    // With the defaults, 25 s of audio (400000 samples) gives starts 0, 160000 and 320000; the
    // last chunk holds only 80000 samples and is padded later.
    for (std::int64_t start = 0; step > 0 && start < count; start += step) {
        const std::int64_t end = std::min(start + chunkSize, count);
        const std::span<const float> chunk =
            samples.subspan(std::size_t(start), std::size_t(end - start));
        // Computed from the sample position rather than by adding up chunk lengths, so no rounding
        // error builds up. With atTime 5, the chunk at sample 160000 starts at 15 s.
        const double offset = atTime + double(start) / double(sampleRate);
        ChunkResult result =
            processChunkWithSpeakerTracking(chunk, offset, models, chunkSize, chunkBuffer);
        std::move(result.segments.begin(), result.segments.end(), std::back_inserter(segments));
        sums.segmentationSeconds += result.timings.segmentationSeconds;
        sums.embeddingSeconds += result.timings.embeddingSeconds;
        sums.clusteringSeconds += result.timings.clusteringSeconds;
    }

    const auto postProcessingStart = Clock::now();
    DiarizationResult diarization;
    diarization.segments = std::move(segments);
    const double postProcessingSeconds = secondsSince(postProcessingStart);

    if (config_.debugMode) {
        std::map<std::string, std::vector<float>> database;
        // Covers the entire database, including speakers loaded beforehand or found by earlier
        // calls, not just those heard in these samples.
        for (const auto& [id, speaker] : speakerManager_.getAllSpeakers()) {
            database.emplace(id, speaker.currentEmbedding);
        }
        diarization.speakerDatabase = std::move(database);
        diarization.timings = PipelineTimings::fromStages(
            models.compilationDuration, 0, sums.segmentationSeconds, sums.embeddingSeconds,
            sums.clusteringSeconds, postProcessingSeconds);
    }
    return diarization;
}

DiarizerManager::ChunkResult DiarizerManager::processChunkWithSpeakerTracking(
    std::span<const float> chunk, double chunkOffset, const DiarizerModels& models,
    std::int64_t chunkSize, std::vector<float>& chunkBuffer) {
    ChunkTimings timings;
    auto stageStart = Clock::now();
    if (static_cast<std::int64_t>(chunkBuffer.size()) != chunkSize) {
        chunkBuffer.assign(std::size_t(chunkSize), 0.0f);
    }
    // The buffer still holds the previous chunk, so a shorter last chunk would otherwise end in
    // old audio instead of silence.
    std::fill(chunkBuffer.begin(), chunkBuffer.end(), 0.0f);
    const std::size_t copied = std::min(chunk.size(), chunkBuffer.size());
    std::copy_n(chunk.begin(), copied, chunkBuffer.begin());
    const std::span<const float> buffer(chunkBuffer.data(), std::size_t(chunkSize));

    const SegmentationProcessor::Result segmentation =
        segmentationProcessor_.getSegments(buffer, models.segmentationModel, segmentationWindow);
    // The first window's first frame is read further down for the speaker count, so both levels
    // must be non-empty.
    if (segmentation.segments.empty() || segmentation.segments.front().empty()) {
        throw DiarizerError::processingFailed("Segmentation produced no frames");
    }
    const std::vector<std::vector<float>>& frames = segmentation.segments.front();
    timings.segmentationSeconds = secondsSince(stageStart);
    stageStart = Clock::now();

    // The extractor is tested separately from the models because setEmbeddingExtractor can put in
    // a null one. The test runs per chunk, so empty input never reaches it.
    if (!embeddingExtractor_) {
        throw DiarizerError(DiarizerError::Case::notInitialized);
    }
    const std::size_t speakers = frames.front().size();
    // Turns the layout from frame by speaker into speaker by frame, one row per local speaker,
    // starting at zero.
    std::vector<std::vector<float>> masks(speakers, std::vector<float>(frames.size(), 0.0f));
    for (std::size_t frame = 0; frame < frames.size(); ++frame) {
        const std::vector<float>& values = frames[frame];
        // Frames with overlapping speech stay zero for every speaker, so mixed voices do not enter
        // an embedding. Activities 1, 1, 0 sum to 2 and are skipped; 1, 0, 0 is copied.
        if (std::accumulate(values.begin(), values.end(), 0.0f) >= overlapActivity) {
            continue;
        }
        for (std::size_t speaker = 0; speaker < speakers && speaker < values.size(); ++speaker) {
            masks[speaker][frame] = values[speaker];
        }
    }
    const std::vector<std::vector<float>> embeddings =
        embeddingExtractor_->getEmbeddings(buffer, masks, config_.minActiveFramesCount);
    timings.embeddingSeconds = secondsSince(stageStart);
    stageStart = Clock::now();

    // Activities come from the original frames, not from the masks, so frames left out as overlap
    // are still part of this input.
    const std::vector<float> activities = TimedSegmentBuilder::calculateSpeakerActivities(frames);
    const std::vector<std::string> ids = assignSpeakerIds(embeddings, activities);
    timings.clusteringSeconds = secondsSince(stageStart);

    const TimedSegmentBuilder builder{config_.minActiveFramesCount, config_.minSpeechDuration};
    // Segment times are based on this offset, which already includes the caller's time shift.
    const TimedSegmentBuilder::SlidingWindow window{chunkOffset};
    return ChunkResult{builder.createTimedSegments(frames, window, embeddings, ids, activities),
                       timings};
}

std::vector<std::string>
DiarizerManager::assignSpeakerIds(const std::vector<std::vector<float>>& embeddings,
                                  const std::vector<float>& activities) {
    std::vector<std::string> ids;
    ids.reserve(activities.size());
    for (std::size_t speaker = 0; speaker < activities.size(); ++speaker) {
        const float activity = activities[speaker];
        // An activity equal to the minimum is still too little: with the default, exactly 10 is
        // refused. The index test comes before the embedding is read, as the extractor may return
        // fewer embeddings than there are speakers.
        if (activity <= config_.minActiveFramesCount || speaker >= embeddings.size() ||
            !validateEmbedding(embeddings[speaker])) {
            // The empty id holds the slot, so that position in the list keeps matching the local
            // speaker's index.
            ids.emplace_back();
            continue;
        }
        // Activity is counted in frames and the database expects seconds: 100 frames become 1.6875
        // s.
        const std::optional<Speaker> assigned =
            speakerManager_.assignSpeaker(embeddings[speaker], activity * frameSeconds);
        ids.push_back(assigned ? assigned->id : std::string());
    }
    return ids;
}

} // namespace kestrune
