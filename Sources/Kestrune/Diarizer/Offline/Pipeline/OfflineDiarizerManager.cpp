/*
 * Runs the diarization pipeline for one recording and loads and warms up the models it needs. The
 * process() overloads for samples and files wrap their input in an audio source and call the
 * third, which holds the stages. There, one worker segments the audio and streams window weights
 * to a second that extracts embeddings. After both have ended, the calling thread clusters the
 * embeddings, assigns speakers, rebuilds segments and optionally exports. Models come from
 * initialize() or prepareModels(), which process() calls itself when none are present, and each
 * run works on local copies of models and configuration.
 */
#include "OfflineDiarizerManager.h"

#include "ExportPayload.h"
#include "Kestrune/Diarizer/Offline/Clustering/AHCClustering.h"
#include "Kestrune/Diarizer/Offline/Clustering/SpeakerCountConstraints.h"
#include "Kestrune/Diarizer/Offline/Clustering/VBxClustering.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationChunkStream.h"
#include "Kestrune/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.h"
#include "Kestrune/Diarizer/Offline/Reconstruction/OfflineReconstruction.h"
#include "Kestrune/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "Kestrune/Shared/Audio/AudioSourceFactory.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Logging/Signposter.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "OfflineSpeakerAssignment.h"

#include <chrono>
#include <cmath>
#include <future>
#include <map>
#include <tuple>
#include <utility>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never goes back, so a change of the system time during a run cannot make a
// stage's duration negative.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Signposter diarizationSignposter() {
    return Signposter("com.kestrune.diarization", "PointsOfInterest");
}

std::string describe(const std::exception& error) {
    return error.what();
}

// What the two concurrent workers produce: the speaker weights of every
// segmentation chunk and the embeddings extracted from them, each with the
// seconds its worker took.
struct ExtractedSpeech {
    // The two durations cover overlapping periods, so their sum can exceed the time that really
    // passed; process() allows for this when it works out the remaining time.
    SegmentationOutput segmentation;
    double segmentationSeconds = 0;
    std::vector<TimedEmbedding> embeddings;
    double embeddingSeconds = 0;
};

// Segments the audio on one worker and extracts embeddings of the finished
// chunks on another (with `embeddingTransform`), both stopping on the
// caller's stop request or the first error; both have ended when this
// returns or throws.
ExtractedSpeech segmentAndExtract(const AudioSampleSource& audioSource,
                                  const OfflineDiarizerModels& models,
                                  const PLDATransform& embeddingTransform,
                                  const OfflineDiarizerConfig& config,
                                  const OfflineDiarizerManager::ProgressCallback& progressCallback,
                                  std::int64_t chunkTotal, const std::stop_token& stopToken) {
    // The caller's stop request and the error path both stop the workers.
    std::stop_source workerStop;
    // If the caller's token is already stopped, the callback runs right here in the constructor,
    // so the workers start with a stopped token. It is declared after workerStop and so destroyed
    // first, which means it can never run on a source that is gone.
    const std::stop_callback forwardStop(stopToken, [&workerStop] { workerStop.request_stop(); });
    // Both lambdas capture the stream by copy, so the hand-over relies on copies referring to the
    // same queue.
    const SegmentationChunkStream stream;

    // Audio, models, configuration and callback are captured by reference, so this worker must end
    // before the enclosing function does. The catch block further down makes sure of that when
    // something fails.
    auto segmentationWork = [&audioSource, &models, &config, &progressCallback, chunkTotal, stream,
                             token = workerStop.get_token()] {
        try {
            // Only the speaker weights are read after segmentation and by the
            // embedding worker, so neither the output nor the queued windows
            // hold the log-probabilities: an hour of them would outweigh
            // everything else the call keeps.
            const OfflineSegmentationProcessor processor(
                OfflineSegmentationProcessor::RetainedScores::weightsOnly);
            const Clock::time_point start = Clock::now();
            auto handler = [&](const SegmentationChunk& chunk) {
                // Chunk indices start at 0, so the first window reports 1. The total is an
                // estimate made from the sample count before segmentation starts.
                if (progressCallback) {
                    progressCallback(chunk.chunkIndex + 1, chunkTotal);
                }
                // The empty braces take the place of the log-probabilities; the embedding worker
                // receives just the timing and the speaker weights.
                SegmentationChunk queued{chunk.chunkIndex,
                                         chunk.chunkOffsetSeconds,
                                         chunk.frameDuration,
                                         {},
                                         chunk.speakerWeights};
                // Any result other than enqueued means the stream no longer takes windows, for
                // example because the error path has finished it, so segmentation ends early
                // instead of computing windows that nobody reads.
                return stream.yield(std::move(queued)) ==
                               SegmentationChunkStream::YieldResult::enqueued
                           ? SegmentationChunkContinuation::proceed
                           : SegmentationChunkContinuation::stop;
            };
            SegmentationOutput output =
                processor.process(audioSource, models.segmentationModel, config, handler, token);
            // This tells the embedding worker that no more windows will come; without it, that
            // worker would keep waiting after the last one.
            stream.finish();
            return std::pair(std::move(output), secondsSince(start));
        } catch (...) {
            // The error goes two ways: through the stream, so that the embedding worker does not
            // wait for more windows, and through the rethrow into the future, where the calling
            // thread picks it up.
            stream.finish(std::current_exception());
            throw;
        }
    };
    auto embeddingWork = [&audioSource, &models, &embeddingTransform, &config, stream,
                          token = workerStop.get_token()] {
        // The extractor is built before the clock starts, so its construction is not part of the
        // embedding time. Time spent waiting for windows from segmentation is part of it.
        const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                                  embeddingTransform, config);
        const Clock::time_point start = Clock::now();
        std::vector<TimedEmbedding> embeddings =
            extractor.extractEmbeddings(audioSource, stream, token);
        return std::pair(std::move(embeddings), secondsSince(start));
    };
    // launch::async puts each worker on its own thread. A deferred task would run only inside
    // get(), one after the other, and the stages would not overlap.
    std::future<std::pair<SegmentationOutput, double>> segmentationTask =
        std::async(std::launch::async, segmentationWork);
    std::future<std::pair<std::vector<TimedEmbedding>, double>> embeddingTask =
        std::async(std::launch::async, embeddingWork);

    ExtractedSpeech extracted;
    try {
        // Segmentation is collected first, so its error is the one that reaches the caller when
        // both workers fail.
        std::tie(extracted.segmentation, extracted.segmentationSeconds) = segmentationTask.get();
        std::tie(extracted.embeddings, extracted.embeddingSeconds) = embeddingTask.get();
    } catch (...) {
        // Both workers end before the error leaves, so neither reads a
        // source that the caller is about to release.
        const std::exception_ptr error = std::current_exception();
        // The stop request reaches a worker that is computing, and finishing the stream reaches
        // one that is waiting for a window. Both must come before the waits below, which could
        // otherwise last until the remaining audio is done.
        workerStop.request_stop();
        stream.finish(error);
        // get() releases a future's state even when it throws, and wait() on such a future is
        // undefined. The check therefore skips workers already collected: after a segmentation
        // error, only the embedding worker is still waited for.
        if (segmentationTask.valid()) {
            segmentationTask.wait();
        }
        if (embeddingTask.valid()) {
            embeddingTask.wait();
        }
        std::rethrow_exception(error);
    }
    return extracted;
}

// The embeddings' 256-dimensional vectors and 128-dimensional PLDA
// features, in order, and those of the embeddings chosen to train the
// clustering.
struct ClusteringFeatures {
    // The first two lists run parallel to the extracted embeddings. The training lists run
    // parallel to each other but may be shorter, so a position in them is not an embedding index.
    OfflineSpeakerAssignment::Vectors features;
    OfflineSpeakerAssignment::Vectors rho;
    OfflineSpeakerAssignment::Vectors trainingFeatures;
    OfflineSpeakerAssignment::Vectors trainingRho;
};

ClusteringFeatures clusteringFeatures(const std::vector<TimedEmbedding>& timedEmbeddings,
                                      const AppLogger& logger) {
    ClusteringFeatures result;
    result.features.reserve(timedEmbeddings.size());
    result.rho.reserve(timedEmbeddings.size());
    for (const TimedEmbedding& embedding : timedEmbeddings) {
        // The float values are widened to double here, the type in which centroids and scores are
        // computed later.
        result.features.emplace_back(embedding.embedding256.begin(), embedding.embedding256.end());
        result.rho.push_back(embedding.rho128);
    }
    // If one of five embeddings holds a NaN, four indices come back and the log says 4/5. If none
    // of the five is finite, all are kept and it says 5/5.
    const std::vector<std::size_t> trainingIndices =
        OfflineSpeakerAssignment::selectTrainingEmbeddings(timedEmbeddings);
    for (const std::size_t index : trainingIndices) {
        result.trainingFeatures.push_back(result.features[index]);
        result.trainingRho.push_back(result.rho[index]);
    }
    logger.debug("Clustering will use " + std::to_string(trainingIndices.size()) + "/" +
                 std::to_string(timedEmbeddings.size()) + " embeddings (NaN filtered)");
    return result;
}

// Agglomerative clusters of the training vectors: none without vectors,
// one for a single vector.
std::vector<std::int64_t> initialClusters(const OfflineSpeakerAssignment::Vectors& training,
                                          const OfflineDiarizerConfig& config) {
    if (training.size() > 1) {
        const AHCClustering ahc(AppLogger("OfflineAHC"), diarizationSignposter());
        return ahc.cluster(training, config.clustering.threshold);
    }
    if (training.size() == 1) {
        return {0};
    }
    return {};
}

// The initial clusters refined by VBx within the configured speaker
// counts; taken as they are without PLDA features or clusters.
VBxOutput refinedClusters(const ClusteringFeatures& features,
                          const std::vector<std::int64_t>& initial,
                          const OfflineDiarizerConfig& config, const PLDATransform& pldaTransform) {
    if (features.trainingRho.empty() || initial.empty()) {
        // The remaining output fields keep their defaults. The cluster count is the highest label
        // plus one, so labels 0, 1 and 2 count as three clusters.
        VBxOutput output;
        output.hardClusters = {initial};
        output.numClusters =
            initial.empty() ? 0 : *std::max_element(initial.begin(), initial.end()) + 1;
        return output;
    }
    std::optional<SpeakerCountConstraints> constraints;
    const OfflineDiarizerConfig::Clustering& clustering = config.clustering;
    // With none of the three limits set, the constraints stay empty and VBx runs without them.
    // Otherwise they are resolved against the number of training vectors, not of all embeddings.
    if (clustering.numSpeakers || clustering.minSpeakers || clustering.maxSpeakers) {
        constraints = SpeakerCountConstraints::resolve(
            static_cast<std::int64_t>(features.trainingFeatures.size()), clustering.numSpeakers,
            clustering.minSpeakers, clustering.maxSpeakers);
    }
    const VBxClustering vbx(config, pldaTransform, AppLogger("OfflineVBx"),
                            diarizationSignposter());
    // The three lists must have the same order: entry i of each belongs to the same training
    // embedding.
    return vbx.refineWithConstraints(features.trainingRho, features.trainingFeatures, initial,
                                     constraints);
}

// Every embedding's speaker and every chunk's speakers.
struct SpeakerAssignment {
    // A speaker's number is its position in the centroids. Assignments hold one such number per
    // embedding, and chunkAssignments is indexed by chunk and then by the chunk's local speaker,
    // with -2 where no embedding was assigned.
    OfflineSpeakerAssignment::Vectors centroids;
    std::vector<std::int64_t> assignments;
    std::vector<std::vector<std::int64_t>> chunkAssignments;
};

// Centroids are learned from the training vectors alone, but every embedding is then compared with
// them, so those left out of training still receive a speaker.
SpeakerAssignment assignSpeakers(const ExtractedSpeech& extracted,
                                 const OfflineDiarizerConfig& config,
                                 const PLDATransform& pldaTransform, const AppLogger& logger) {
    const ClusteringFeatures features = clusteringFeatures(extracted.embeddings, logger);
    const std::vector<std::int64_t> initial = initialClusters(features.trainingFeatures, config);
    const VBxOutput vbxOutput = refinedClusters(features, initial, config, pldaTransform);
    SpeakerAssignment result;
    result.centroids =
        OfflineSpeakerAssignment::computeCentroids(features.trainingFeatures, vbxOutput, initial);
    // No centroids come back when, for instance, labels and training vectors differ in number. The
    // single mean of all embeddings then stands in, and the whole recording goes to speaker 0.
    if (result.centroids.empty()) {
        result.centroids = OfflineSpeakerAssignment::computeFallbackCentroids(features.features);
    }
    result.assignments =
        OfflineSpeakerAssignment::assignEmbeddings(features.features, result.centroids);
    // The centroid count is the upper bound for valid speaker numbers in the table.
    result.chunkAssignments = OfflineSpeakerAssignment::buildChunkAssignments(
        extracted.segmentation, extracted.embeddings, result.assignments,
        static_cast<std::int64_t>(result.centroids.size()));
    return result;
}

void logClustering(const SpeakerAssignment& speakers, double seconds, const AppLogger& logger) {
    if (speakers.assignments.empty()) {
        logger.debug("Clustering completed in " + FloatText::decimal(seconds) +
                     "s with no assignments");
        return;
    }
    // The ordered map lists speakers by rising number: assignments 1, 0, 1 are logged as "0: 1, 1:
    // 2". A centroid that won no embedding is missing here although the centroid count includes
    // it.
    std::map<std::int64_t, std::int64_t> histogram;
    for (const std::int64_t assignment : speakers.assignments) {
        ++histogram[assignment];
    }
    std::string counts;
    for (const auto& [index, count] : histogram) {
        counts +=
            (counts.empty() ? "" : ", ") + std::to_string(index) + ": " + std::to_string(count);
    }
    logger.debug("Clustering completed in " + FloatText::decimal(seconds) + "s with " +
                 std::to_string(speakers.centroids.size()) + " centroids (assignment histogram: [" +
                 counts + "])");
}

} // namespace

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config)
    : OfflineDiarizerManager(std::move(config), [](const std::filesystem::path& directory) {
        return OfflineDiarizerModels::load(directory);
    }) {}

OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config, ModelLoader loader)
    : logger_("OfflineDiarizer"), config_(std::move(config)), loader_(std::move(loader)) {}

// Once models are set this way, prepareModels() skips its loader unless a forced redownload is
// asked for, so process() uses this set directly.
void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    models_ = std::move(models);
    logger_.info("Offline diarizer models initialized");
}

std::int64_t OfflineDiarizerManager::estimatedChunkTotal(std::int64_t sampleCount,
                                                         std::int64_t samplesPerStep) {
    // The step is raised to at least 1 so the division cannot be by zero. Adding step - 1 rounds
    // up: with a step of 16000, 160000 samples give 10 chunks, 160001 give 11, and an empty
    // recording gives 1.
    const std::int64_t step = std::max<std::int64_t>(1, samplesPerStep);
    return std::max<std::int64_t>(1, (std::max<std::int64_t>(0, sampleCount) + step - 1) / step);
}

// Each call creates a separate memory optimizer, so the transform used by the embedding worker and
// the one used for clustering do not share one.
PLDATransform OfflineDiarizerManager::makePLDATransform(const OfflineDiarizerModels& models) {
    return PLDATransform(models.pldaRhoModel, models.pldaPsi,
                         std::make_shared<ml::ANEMemoryOptimizer>());
}

DiarizationResult OfflineDiarizerManager::process(std::vector<float> audio,
                                                  const ProgressCallback& progressCallback,
                                                  const std::stop_token& stopToken) {
    // The samples are moved into a source on this stack frame. That is enough because the called
    // overload returns only after both workers have stopped reading it.
    const ArrayAudioSampleSource source(std::move(audio));
    return process(source, 0.0, progressCallback, stopToken);
}

DiarizationResult OfflineDiarizerManager::process(const std::filesystem::path& url,
                                                  const ProgressCallback& progressCallback,
                                                  const std::stop_token& stopToken) {
    const AudioSourceFactory factory;
    const AudioSourceFactory::Result loaded =
        factory.makeDiskBackedSource(url, static_cast<int>(config_.segmentation.sampleRate));
    // The guard is declared after the loaded source and so destroyed before it, while the source
    // it refers to still exists. Its destructor runs on return and on exceptions alike, and in
    // both cases after the workers have ended.
    struct Cleanup {
        const DiskBackedAudioSampleSource& source;
        ~Cleanup() { source.cleanup(); }
    } const cleanup{loaded.source};
    return process(loaded.source, loaded.loadDuration, progressCallback, stopToken);
}

DiarizationResult OfflineDiarizerManager::process(const AudioSampleSource& audioSource,
                                                  double audioLoadingSeconds,
                                                  const ProgressCallback& progressCallback,
                                                  const std::stop_token& stopToken) {
    // An invalid configuration is rejected before any model is loaded or audio is read.
    config_.validate();
    if (!models_) {
        prepareModels();
    }
    if (!models_) {
        throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    }
    // The workers get references to these locals rather than to the members, so they depend on
    // nothing that outlives this call.
    const OfflineDiarizerModels models = *models_;
    const OfflineDiarizerConfig config = config_;

    const Clock::time_point processingStart = Clock::now();
    // The temporary PLDA transform is captured by reference in a worker. It lives until the end of
    // this full expression, which is after both workers have ended.
    const ExtractedSpeech extracted = segmentAndExtract(
        audioSource, models, makePLDATransform(models), config, progressCallback,
        estimatedChunkTotal(audioSource.sampleCount(), config.samplesPerStep()), stopToken);
    // A worker may answer a stop by returning what it has so far. This check turns such a partial
    // result into a cancellation instead of clustering it.
    CancellationError::throwIfStopRequested(stopToken);
    logger_.debug("Segmentation completed in " + FloatText::decimal(extracted.segmentationSeconds) +
                  "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(extracted.embeddings.size()) +
                  " vectors in " + FloatText::decimal(extracted.embeddingSeconds) + "s (async)");

    const PLDATransform pldaTransform = makePLDATransform(models);
    // The check comes before clustering and export, so a recording without speech leaves no new
    // export file.
    if (extracted.embeddings.empty()) {
        throw OfflineDiarizationError::noSpeechDetected();
    }
    const Clock::time_point clusteringStart = Clock::now();
    const SpeakerAssignment speakers = assignSpeakers(extracted, config, pldaTransform, logger_);
    const double clusteringSeconds = secondsSince(clusteringStart);
    logClustering(speakers, clusteringSeconds, logger_);

    const OfflineReconstruction reconstruction(config, AppLogger("OfflineReconstruction"));
    std::vector<TimedSpeakerSegment> segments = reconstruction.buildSegments(
        extracted.segmentation, speakers.chunkAssignments, speakers.centroids);
    std::map<std::string, std::vector<float>> speakerDatabase =
        OfflineReconstruction::buildSpeakerDatabase(segments);

    // Exporting follows reconstruction, so a failure while building segments leaves the export
    // file untouched. An export error, in turn, fails the whole call.
    if (config.exportSettings.embeddingsPath) {
        ExportPayload::exportEmbeddings(extracted.embeddings, speakers.assignments,
                                        *config.exportSettings.embeddingsPath, logger_);
    }
    // An absent value means that chunk embeddings were not requested, which differs from an empty
    // list.
    std::optional<std::vector<ChunkEmbedding>> chunkEmbeddings;
    if (config.exposeChunkEmbeddings) {
        chunkEmbeddings = OfflineSpeakerAssignment::buildPublicChunkEmbeddings(
            extracted.embeddings, speakers.assignments, logger_);
    }

    const double totalSeconds = secondsSince(processingStart);
    // The two worker times overlap, so this difference can fall below zero. With 10 s of
    // segmentation, 9 s of embedding, 1 s of clustering and 12 s in total it is -8 and is reported
    // as 0. The negated comparison also catches NaN.
    double postProcessingSeconds = totalSeconds - extracted.segmentationSeconds -
                                   extracted.embeddingSeconds - clusteringSeconds;
    if (!(postProcessingSeconds >= 0)) {
        postProcessingSeconds = 0;
    }
    // Compilation and audio loading happened before processingStart, so they are passed on
    // separately and were not subtracted above.
    const PipelineTimings timings = PipelineTimings::fromStages(
        models.compilationDuration, audioLoadingSeconds, extracted.segmentationSeconds,
        extracted.embeddingSeconds, clusteringSeconds, postProcessingSeconds);
    return DiarizationResult{std::move(segments), std::move(speakerDatabase),
                             std::move(chunkEmbeddings), timings};
}

std::filesystem::path
OfflineDiarizerManager::diarizerFolder(const std::filesystem::path& baseDirectory) {
    return baseDirectory / "speaker-diarization";
}

void OfflineDiarizerManager::prepareModels(const std::optional<std::filesystem::path>& directory,
                                           const std::optional<ml::MLModelConfiguration>&,
                                           bool forceRedownload) {
    if (!forceRedownload && models_) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    // Normalising works on the text alone: the directory need not exist yet and symbolic links are
    // not resolved. From /work, "models/../cache" becomes "/work/cache".
    const std::filesystem::path baseDirectory =
        std::filesystem::absolute(
            directory.value_or(OfflineDiarizerModels::defaultModelsDirectory()))
            .lexically_normal();
    if (forceRedownload) {
        try {
            purgeDiarizerRepo(baseDirectory);
        } catch (const std::exception& error) {
            logger_.warning("Failed to purge diarizer cache during forced reload: " +
                            describe(error));
        }
    }
    try {
        // Assigning only after the loader has returned keeps the previous models when it throws.
        // Warm-up comes after the assignment and handles its own errors, so a failed warm-up does
        // not send a good load into the fallback.
        OfflineDiarizerModels loaded = loader_(baseDirectory);
        models_ = loaded;
        logger_.info("Offline diarizer models initialized");
        prewarmModelsIfNeeded(loaded);
        logger_.info("Offline diarizer models loaded from " + baseDirectory.string());
        return;
    } catch (const std::exception& error) {
        logger_.error("Initial offline diarizer model load failed: " + describe(error));
    }
    logger_.info("Attempting fallback download and compilation");
    // Deleting the folder keeps the second attempt from reading the same files as the failed one.
    // If the deletion fails, the load is still tried.
    try {
        purgeDiarizerRepo(baseDirectory);
    } catch (const std::exception& error) {
        logger_.warning("Failed to remove cached diarizer repo before fallback: " +
                        describe(error));
    }
    try {
        OfflineDiarizerModels loaded = loader_(baseDirectory);
        models_ = loaded;
        logger_.info("Offline diarizer models initialized");
        prewarmModelsIfNeeded(loaded);
        logger_.info("Fallback download + compile completed in " +
                     FloatText::fixed(loaded.compilationDuration, 2) + "s at " +
                     baseDirectory.string());
    } catch (const std::exception& error) {
        logger_.error("Fallback offline diarizer model load failed: " + describe(error));
        throw;
    }
}

// Only the diarizer's own folder is deleted; other content of the models root stays. File system
// errors are thrown, and the callers log them as warnings.
void OfflineDiarizerManager::purgeDiarizerRepo(const std::filesystem::path& baseDirectory) const {
    const std::filesystem::path folder = diarizerFolder(baseDirectory);
    if (std::filesystem::exists(folder)) {
        std::filesystem::remove_all(folder);
    }
}

// Each warm-up has its own try block and start time, so a failing segmentation model does not keep
// the embedding stack from being warmed up.
void OfflineDiarizerManager::prewarmModelsIfNeeded(const OfflineDiarizerModels& models) const {
    Clock::time_point start = Clock::now();
    try {
        prewarmSegmentationModel(models.segmentationModel);
        logger_.debug("Segmentation model prewarmed in " +
                      FloatText::fixed(secondsSince(start), 3) + "s");
    } catch (const std::exception& error) {
        logger_.debug("Segmentation prewarm skipped: " + describe(error));
    }
    start = Clock::now();
    try {
        prewarmEmbeddingStack(models);
        logger_.debug("Embedding stack prewarmed in " + FloatText::fixed(secondsSince(start), 3) +
                      "s");
    } catch (const std::exception& error) {
        logger_.debug("Embedding prewarm skipped: " + describe(error));
    }
}

void OfflineDiarizerManager::prewarmSegmentationModel(const ml::MLModel& model) const {
    // The input has the shape of one full window, and the result is dropped, since the call is
    // made just to run the model once.
    const ml::MLMultiArray audio({1, 1, config_.samplesPerWindow()},
                                 ml::MLMultiArrayDataType::float32);
    const ml::ZeroCopyDiarizerFeatureProvider input({{"audio", ml::MLFeatureValue(audio)}});
    model.prediction(input);
}

void OfflineDiarizerManager::prewarmEmbeddingStack(const OfflineDiarizerModels& models) const {
    const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
                                              makePLDATransform(models), config_);
    // This path does not validate the configuration first. A negative length cast to size_t would
    // ask for an enormous buffer, so it is clamped to 0.
    const std::int64_t windowLength = std::max<std::int64_t>(0, config_.samplesPerWindow());
    SegmentationOutput segmentation;
    // This is the smallest segmentation with speech in it: one chunk, one frame and one speaker at
    // full weight, which gives the extractor something to embed.
    segmentation.logProbs = {{{0.0f}}};
    segmentation.speakerWeights = {{{1.0f}}};
    segmentation.numChunks = 1;
    segmentation.numFrames = 1;
    segmentation.numSpeakers = 1;
    segmentation.chunkOffsets = {0.0};
    // The single frame spans the whole window, so a 10 s window gives a frame duration of 10 s.
    // The lower bound keeps the duration positive when the configured window is zero or negative.
    segmentation.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
    extractor.extractEmbeddings(std::vector<float>(static_cast<std::size_t>(windowLength), 0.0f),
                                segmentation);
}

} // namespace kestrune
