/*
 * Builds a synthetic 90 second recording in which three sine tones stand for three speakers, then
 * runs the whole offline diarizer on it, in memory and through an audio file. The turn list drives
 * both the recording and the reference for the error rate, so the two cannot drift apart. Small
 * models written to disk once per suite supply the predictions, and scripted models replace single
 * stages where a test needs a failure. Besides the speakers found, the tests check progress
 * reports, timings, exported embeddings, log lines, cancellation and the removal of temporary
 * files.
 */
#include "Diarizer/Offline/Extraction/OfflineEmbeddingTestModels.h"
#include "Kestrune/Diarizer/DiarizationDER.h"
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Pipeline/ExportPayload.h"
#include "Kestrune/Diarizer/Offline/Pipeline/OfflineDiarizerManager.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "OfflineDiarizerTestModels.h"
#include "Support/AudioFixtures.h"
#include "Support/EnvironmentOverride.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>

namespace kestrune::test {
namespace {

constexpr std::int64_t sampleRate = 16000;
// The chunk total of 45 expected from the progress handler depends on this length, so changing it
// means changing that number too.
constexpr double recordingSeconds = 90.0;

// Times are in seconds, and the speaker number is an index into the generated tones.
struct Turn {
    int speaker;
    double start;
    double end;
};

// Turns of 3 to 6 s over the whole recording, the three speakers in a
// changing order.
std::vector<Turn> turns() {
    // Some neighbours are equal, such as the two 1s in the middle, so one speaker can hold two
    // turns in a row: turns 5 and 6 last 4 and 3 s and sound like a single turn of 7 s.
    const int order[] = {0, 1, 2, 0, 2, 1, 1, 0, 2, 2, 1, 0};
    const double lengths[] = {3.0, 4.5, 6.0, 5.0, 3.5, 4.0};
    std::vector<Turn> result;
    double start = 0;
    // Six lengths add up to 26 s, so 18 turns reach 78 s and three more fill the rest. The last
    // would end at 91.5 s and is cut to 90 s, which also ends the loop.
    for (int i = 0; start < recordingSeconds; ++i) {
        const double end = std::min(recordingSeconds, start + lengths[i % 6]);
        result.push_back({order[i % 12], start, end});
        start = end;
    }
    return result;
}

// Takes the raw bytes as floats in the machine's own byte order, without any header. Bytes after
// the last whole float are dropped by the integer division.
std::vector<float> readFloats(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    const std::string bytes = content.str();
    std::vector<float> samples(bytes.size() / sizeof(float));
    // Copying the bytes avoids reading floats through a character pointer, which may be misaligned
    // and breaks the aliasing rules.
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Model files and the recording are made once and shared by the tests through two static
// accessors. Tests read the recording without changing it, and files they add to the shared folder
// need names of their own.
class OfflineDiarizerManagerTests : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite. The folder has to be set first
    // because each later step writes into it, and the tones must exist before the turns can be cut
    // from them.
    static void SetUpTestSuite() {
        folder() = makeTemporaryFolder("offline-diarizer-manager");
        writeTorchTestModel(folder() / "segmentation", OfflineDiarizerTestModels::segmentation());
        writeTorchTestModel(folder() / "fbank", OfflineDiarizerTestModels::toneBandFbank());
        writeTorchTestModel(folder() / "embedding", OfflineDiarizerTestModels::toneBandEmbedding());
        writeTorchTestModel(folder() / "plda", OfflineDiarizerTestModels::pldaRho());

        // One sox sine per speaker over the whole recording, cut into turns.
        std::vector<std::vector<float>> tones;
        for (const float frequency : OfflineDiarizerTestModels::speakerTones) {
            const std::filesystem::path file =
                folder() / ("tone" + std::to_string(int(frequency)) + ".f32");
            // Rate, channel count and sample format have to match what readFloats and the sample
            // arithmetic expect: mono 32-bit floats at 16000 per second, with no header.
            runTool({"sox", "-n", "-r", "16000", "-c", "1", "-b", "32", "-e", "floating-point",
                     "-t", "raw", file.string(), "synth", std::to_string(recordingSeconds), "sine",
                     std::to_string(frequency), "vol", "0.5"});
            tones.push_back(readFloats(file));
        }
        std::vector<float>& samples = recording();
        // 90 s at 16000 samples per second gives 1440000 samples, which start as silence.
        samples.assign(static_cast<std::size_t>(recordingSeconds * sampleRate), 0.0f);
        for (const Turn& turn : turns()) {
            // The second limit guards the end of the recording. A turn from 3.0 to 7.5 s covers
            // samples 48000 up to, but not including, 120000.
            for (auto i = static_cast<std::size_t>(turn.start * sampleRate);
                 i < static_cast<std::size_t>(turn.end * sampleRate) && i < samples.size(); ++i) {
                // The tone is read at the same position it is written to, so a speaker's sine
                // keeps its phase from one turn to the next instead of restarting.
                samples[i] = tones[turn.speaker][i];
            }
        }
    }

    // A static inside a function is created on first use, so it does not depend on initialization
    // order between source files.
    static std::filesystem::path& folder() {
        static std::filesystem::path instance;
        return instance;
    }
    static std::vector<float>& recording() {
        static std::vector<float> instance;
        return instance;
    }

    // Loads the four models again on each call, so a test may replace a member without touching
    // another test. The closing 0.25 is the value that comes back as modelCompilationSeconds in
    // the result.
    static OfflineDiarizerModels toneModels() {
        OfflineDiarizerModels models{ml::MLModel::load(folder() / "segmentation"),
                                     ml::MLModel::load(folder() / "fbank"),
                                     ml::MLModel::load(folder() / "embedding"),
                                     ml::MLModel::load(folder() / "plda"),
                                     std::vector<double>(128, 1.0),
                                     0.25};
        return models;
    }

    // Scores the result against the turn list. The reference calls its speakers 0, 1 and 2 while
    // the diarizer answers S1, S2 and S3, so a low rate shows that the voices were told apart, not
    // that names agree.
    static double errorRate(const DiarizationResult& result) {
        std::vector<DERSpeakerSegment> reference;
        for (const Turn& turn : turns()) {
            reference.push_back({std::to_string(turn.speaker), turn.start, turn.end});
        }
        std::vector<DERSpeakerSegment> hypothesis;
        for (const TimedSpeakerSegment& segment : result.segments) {
            hypothesis.push_back(
                {segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds});
        }
        return DiarizationDER::compute(reference, hypothesis, 0.01, 0.25).der;
    }

    // A set removes repeats, so its size is the number of different speakers in the segments.
    static std::set<std::string> speakerIds(const DiarizationResult& result) {
        std::set<std::string> ids;
        for (const TimedSpeakerSegment& segment : result.segments) {
            ids.insert(segment.speakerId);
        }
        return ids;
    }

    // A manager whose own loading is never wanted.
    static OfflineDiarizerManager manager(OfflineDiarizerConfig config,
                                          std::optional<OfflineDiarizerModels> models) {
        // The loader throws, so a test that reaches it by mistake fails with a clear message
        // instead of fetching models. With no models passed, process runs into this same error,
        // which the missing-models test relies on.
        OfflineDiarizerManager result(std::move(config),
                                      [](const std::filesystem::path&) -> OfflineDiarizerModels {
                                          throw std::runtime_error("no download in this test");
                                      });
        // Models have to be handed over before process is called, otherwise the throwing loader is
        // used.
        if (models) {
            result.initialize(*models);
        }
        return result;
    }
};

// A started step counts as a whole chunk: 16000 / 3200 is exactly 5, and one more sample makes it
// 6. Empty input still counts as one chunk. A step of 32000 samples gives the 30 of the last case
// and also the 45 reported for the shared 90 s recording.
TEST_F(OfflineDiarizerManagerTests, EstimatedChunkTotalRoundsUp) {
    struct Case {
        std::int64_t samples;
        std::int64_t step;
        std::int64_t total;
    };
    for (const Case& c : {Case{16000, 3200, 5}, Case{16001, 3200, 6}, Case{0, 3200, 1},
                          Case{960000, OfflineDiarizerConfig().samplesPerStep(), 30}}) {
        EXPECT_EQ(OfflineDiarizerManager::estimatedChunkTotal(c.samples, c.step), c.total)
            << c.samples;
    }
}

// The full run on in-memory samples, with chunk embeddings exposed and exported so that both
// outputs can be compared with each other.
TEST_F(OfflineDiarizerManagerTests, ThreeToneSpeakersAreFoundWithTheirEmbeddings) {
    const auto installation = RecordingLogSink::install();
    OfflineDiarizerConfig config;
    config.exposeChunkEmbeddings = true;
    const std::filesystem::path exportPath =
        makeTemporaryFolder("offline-manager-export") / "e.json";
    config.exportSettings.embeddingsPath = exportPath.string();
    OfflineDiarizerManager diarizer = manager(config, toneModels());

    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    const DiarizationResult result =
        diarizer.process(recording(), [&](std::int64_t done, std::int64_t total) {
            progress.emplace_back(done, total);
        });

    EXPECT_LE(errorRate(result), 0.05);
    // The exact set matters: ids are numbered from 1 without gaps, and no fourth speaker may
    // appear.
    EXPECT_EQ(speakerIds(result), (std::set<std::string>{"S1", "S2", "S3"}));
    ASSERT_TRUE(result.speakerDatabase.has_value());
    EXPECT_EQ(result.speakerDatabase->size(), 3u);

    // Without this check an absent progress report would pass, since the loop below would have
    // nothing to compare.
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        // Reports have to arrive one chunk at a time and in order, starting at 1, with the same
        // total throughout.
        EXPECT_EQ(progress[i], std::pair(std::int64_t(i + 1), std::int64_t(45)));
    }

    ASSERT_TRUE(result.timings.has_value());
    // Exact comparison works because 0.25 has an exact binary form and is passed through from the
    // models without arithmetic.
    EXPECT_EQ(result.timings->modelCompilationSeconds, 0.25);
    // Samples given in memory need no loading, so this is exactly zero, unlike in the file test.
    EXPECT_EQ(result.timings->audioLoadingSeconds, 0.0);
    EXPECT_GT(result.timings->segmentationSeconds, 0.0);
    EXPECT_GT(result.timings->embeddingExtractionSeconds, 0.0);
    EXPECT_GE(result.timings->postProcessingSeconds, 0.0);

    // The chunk embeddings and the export file agree index for index.
    ASSERT_TRUE(result.chunkEmbeddings.has_value());
    std::ifstream exported(exportPath);
    const nlohmann::json document = nlohmann::json::parse(exported);
    // A fatal check, because the loop indexes both lists with the same position.
    ASSERT_EQ(document.size(), result.chunkEmbeddings->size());
    for (std::size_t i = 0; i < document.size(); ++i) {
        const ExportPayload payload = ExportPayload::fromJson(document[i]);
        const ChunkEmbedding& chunk = (*result.chunkEmbeddings)[i];
        // Clusters in the export count from 0 while public ids count from 1, so cluster 2 is
        // speaker S3.
        EXPECT_EQ(chunk.speakerId, "S" + std::to_string(payload.cluster + 1));
        EXPECT_EQ(chunk.chunkIndex, payload.chunkIndex);
        // The floats are compared exactly, so writing them to JSON and reading them back must not
        // lose any precision.
        EXPECT_EQ(chunk.embedding256, payload.embedding256);
    }

    const std::vector<std::string> lines = installation.sink().messages("OfflineDiarizer");
    // Only the beginning of a line is compared because some lines go on with measured durations or
    // a path, which differ between runs.
    auto has = [&](const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    };
    EXPECT_TRUE(has("Segmentation completed in "));
    EXPECT_TRUE(
        has("Embedding extraction produced " + std::to_string(document.size()) + " vectors in "));
    // The same count on both sides of the slash means that no embedding was filtered out for this
    // recording.
    EXPECT_TRUE(has("Clustering will use " + std::to_string(document.size()) + "/" +
                    std::to_string(document.size()) + " embeddings (NaN filtered)"));
    EXPECT_TRUE(has("Clustering completed in "));
    EXPECT_TRUE(has("Exported " + std::to_string(document.size()) + " embeddings to "));
}

// Three voices are present, but the requested count wins and two of them have to share an id. The
// default configuration also leaves the chunk embeddings out of the result.
TEST_F(OfflineDiarizerManagerTests, AnExactSpeakerCountIsHonoured) {
    OfflineDiarizerManager diarizer =
        manager(OfflineDiarizerConfig().withSpeakers(2), toneModels());
    const DiarizationResult result = diarizer.process(recording());
    EXPECT_EQ(speakerIds(result), (std::set<std::string>{"S1", "S2"}));
    EXPECT_FALSE(result.chunkEmbeddings.has_value());
}

// 20 s of zeros must end in the specific error case, not in an empty result. An exception of
// another type is not caught here and fails the test.
TEST_F(OfflineDiarizerManagerTests, SilenceHasNoSpeech) {
    OfflineDiarizerManager diarizer = manager(OfflineDiarizerConfig(), toneModels());
    try {
        diarizer.process(std::vector<float>(sampleRate * 20, 0.0f));
        // Reached only if process returns. FAIL leaves the test by returning, so the handler below
        // does not see it.
        FAIL() << "no error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.errorCase(), OfflineDiarizationError::Case::noSpeechDetected);
        EXPECT_STREQ(error.what(), "No speech detected in audio");
    }
}

// Covers two refusals: no models and a loader that throws, then models present but a configuration
// that is invalid.
TEST_F(OfflineDiarizerManagerTests, MissingModelsFailWhenTheyCannotBeLoaded) {
    const auto installation = RecordingLogSink::install();
    // The default models root, where the failed load's purge runs.
    const std::filesystem::path data = makeTemporaryFolder("offline-manager-data");
    // Has to be in place before the default models directory is asked for, because the failed load
    // deletes a folder below it.
    const EnvironmentOverride dataHome("XDG_DATA_HOME", data.string());
    const std::filesystem::path folder =
        OfflineDiarizerManager::diarizerFolder(OfflineDiarizerModels::defaultModelsDirectory());
    // Stops the test before anything is created or purged if the folder is not inside the
    // temporary one, so a developer's own models are not deleted.
    ASSERT_TRUE(folder.string().starts_with(data.string())) << folder;
    // The folder must exist beforehand, otherwise its absence after the failure would say nothing
    // about the purge.
    std::filesystem::create_directories(folder);

    OfflineDiarizerManager diarizer = manager(OfflineDiarizerConfig(), std::nullopt);
    EXPECT_THROW(diarizer.process(recording()), std::runtime_error);
    // A failed load must not leave the manager looking initialized.
    EXPECT_FALSE(diarizer.models().has_value());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(installation.sink().messages("OfflineDiarizer").back(),
              "Fallback offline diarizer model load failed: no download in this test");

    OfflineDiarizerConfig invalid;
    invalid.clustering.threshold = -1;
    // Models are supplied so that the error can only come from the configuration. Building and
    // initializing the manager stand outside the check: the negative threshold is refused by
    // process, not earlier.
    OfflineDiarizerManager rejected = manager(invalid, toneModels());
    EXPECT_THROW(rejected.process(recording()), OfflineDiarizationError);
}

// One temporary folder is watched through four calls on files: a success, a cancellation, an
// unreadable input and a failing stage. After each it has to be empty again.
TEST_F(OfflineDiarizerManagerTests, FilesAreDiarizedAndTheirSampleFileAlwaysRemoved) {
    const std::filesystem::path temporary = makeTemporaryFolder("offline-manager-tmp");
    // Temporary files made from here on go to an empty folder of this test, so any file left there
    // stems from the calls below.
    const EnvironmentOverride tmpdir("TMPDIR", temporary.string());
    const std::filesystem::path raw = folder() / "recording.f32";
    {
        // The inner block closes the stream, which writes out its buffer before sox opens the
        // file.
        std::ofstream output(raw, std::ios::binary);
        output.write(reinterpret_cast<const char*>(recording().data()),
                     static_cast<std::streamsize>(recording().size() * sizeof(float)));
    }
    const std::filesystem::path wav = folder() / "recording-44k-stereo.wav";
    // Another rate, two channels and 16-bit samples force the loader to convert, and the result
    // must still meet the same error limit as the in-memory run.
    runTool({"sox", "-t", "raw", "-r", "16000", "-c", "1", "-b", "32", "-e", "floating-point",
             raw.string(), "-r", "44100", "-c", "2", "-b", "16", wav.string()});
    auto leftovers = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    };

    OfflineDiarizerManager diarizer = manager(OfflineDiarizerConfig(), toneModels());
    const DiarizationResult result = diarizer.process(wav);
    EXPECT_LE(errorRate(result), 0.05);
    EXPECT_EQ(speakerIds(result).size(), 3u);
    EXPECT_GE(result.timings->audioLoadingSeconds, 0.0);
    EXPECT_TRUE(leftovers().empty());

    // A stop request from the progress handler ends the call as cancelled.
    std::stop_source stop;
    // Atomic, so the count stays valid should the handler run on another thread than the test.
    std::atomic<int> reported = 0;
    EXPECT_THROW(diarizer.process(
                     wav,
                     [&](std::int64_t done, std::int64_t) {
                         reported = static_cast<int>(done);
                         // Stopping part way, after three chunks, shows that cancellation works
                         // while the stages are busy.
                         if (done == 3) {
                             stop.request_stop();
                         }
                     },
                     stop.get_token()),
                 CancellationError);
    // At least 3 and not exactly 3, because chunks already under way may still be reported after
    // the stop request.
    EXPECT_GE(reported.load(), 3);
    EXPECT_TRUE(leftovers().empty());

    const std::filesystem::path text = folder() / "not-audio.wav";
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // it is opened below.
    std::ofstream(text) << "not audio at all";
    EXPECT_ANY_THROW(diarizer.process(text));
    EXPECT_TRUE(leftovers().empty());

    // The embedding stage failing still removes the sample file.
    OfflineEmbeddingTestModels failing({160000, 589, {}, {2}, false});
    OfflineDiarizerModels models = toneModels();
    // Only these two models are replaced; segmentation keeps working and the failure comes from
    // the embedding stage alone.
    models.fbankModel = failing.fbank();
    models.embeddingModel = failing.embedding();
    OfflineDiarizerManager broken = manager(OfflineDiarizerConfig(), models);
    EXPECT_ANY_THROW(broken.process(wav));
    EXPECT_TRUE(leftovers().empty());
}

// Segmentation and embedding are made to fail in turn, and both times the caller has to see the
// text of the original error.
TEST_F(OfflineDiarizerManagerTests, AStageErrorReachesTheCallerUnchanged) {
    // The embedding stage fails on its third run while segmentation goes on.
    OfflineEmbeddingTestModels failingEmbedding({160000, 589, {}, {3}, false});
    OfflineDiarizerModels models = toneModels();
    models.fbankModel = failingEmbedding.fbank();
    models.embeddingModel = failingEmbedding.embedding();
    // Counts progress reports, which shows below that at least one chunk was segmented although
    // the call failed.
    std::atomic<int> chunks = 0;
    try {
        manager(OfflineDiarizerConfig(), models)
            .process(recording(), [&](std::int64_t, std::int64_t) { ++chunks; });
        FAIL() << "no error";
    } catch (const std::exception& error) {
        // The text is searched for, not compared, so that wording around it does not matter. The
        // run number proves it is the scripted failure and not a later one caused by it.
        EXPECT_NE(std::string(error.what()).find("embedding failed on run 3"), std::string::npos)
            << error.what();
    }
    EXPECT_GE(chunks.load(), 1);

    // The segmentation model failing finishes the stream with its error.
    const ml::MLModel real = ml::MLModel::load(folder() / "segmentation");
    auto failingSegmentation =
        std::make_shared<ScriptedTorchModel>([](const ml::TensorViewMap&) -> ml::TensorBufferMap {
            throw std::runtime_error("segmentation failed");
        });
    // A fresh set is needed because the previous one still holds the failing embedding models.
    models = toneModels();
    models.segmentationModel =
        scriptedModel("Segmentation", real.modelDescription(), failingSegmentation);
    try {
        manager(OfflineDiarizerConfig(), models).process(recording());
        FAIL() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("segmentation failed"), std::string::npos)
            << error.what();
    }
}

} // namespace
} // namespace kestrune::test
