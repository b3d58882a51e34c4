#include "Kestrune/Diarizer/Offline/Extraction/OfflineEmbeddingExtractor.h"
#include "Kestrune/Diarizer/Offline/Segmentation/OfflineSegmentationProcessor.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"
#include "OfflineDiarizerTestModels.h"
#include "Support/AudioFixtures.h"
#include "TorchTestModelWriter.h"

#include <gtest/gtest.h>

#include <exception>
#include <fstream>
#include <future>
#include <thread>

namespace kestrune::test {
namespace {

// Raw 32-bit float samples of a sox tone: `before` seconds of silence, a
// 0.5 amplitude sine of `frequency` for `length` seconds, then silence up to
// 12 s.
std::vector<float> soxTone(const std::filesystem::path& folder, const std::string& name,
                           float frequency, double before, double length) {
    // The file is named after `name`, so two tones can share one folder without overwriting each
    // other.
    const std::filesystem::path file = folder / (name + ".f32");
    // The trailing pad is what is left of 12 s: with 6 s before and a 3 s tone it is 12 - 6 - 3 =
    // 3 s. `before` and `length` together must therefore not exceed 12.
    runTool({"sox",
             "-n",
             "-r",
             "16000",
             "-c",
             "1",
             "-b",
             "32",
             "-e",
             "floating-point",
             "-t",
             "raw",
             file.string(),
             "synth",
             std::to_string(length),
             "sine",
             std::to_string(frequency),
             "vol",
             "0.5",
             "pad",
             std::to_string(before),
             std::to_string(12.0 - before - length)});
    std::ifstream stream(file, std::ios::binary);
    // Room for 192000 samples, zeroed first, so a shorter file would leave silence at the end and
    // not undefined values.
    std::vector<float> samples(16000 * 12);
    stream.read(reinterpret_cast<char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return samples;
}

// Segmentation and embedding extraction running side by side over the
// TorchScript stand-ins: speaker 0 (220 Hz) from 0 to 3 s, speaker 2
// (1760 Hz) from 6 to 9 s.
TEST(OfflineEmbeddingToneModelTests, EmbeddingsFollowTheSpeakersTones) {
    const std::filesystem::path folder = makeTemporaryFolder("offline-embedding-tones");
    writeTorchTestModel(folder / "segmentation", OfflineDiarizerTestModels::segmentation());
    writeTorchTestModel(folder / "fbank", OfflineDiarizerTestModels::toneBandFbank());
    writeTorchTestModel(folder / "embedding", OfflineDiarizerTestModels::toneBandEmbedding());
    writeTorchTestModel(folder / "plda", OfflineDiarizerTestModels::pldaRho());

    std::vector<float> samples = soxTone(folder, "low", 220.0f, 0.0, 3.0);
    const std::vector<float> high = soxTone(folder, "high", 1760.0f, 6.0, 3.0);
    // The tones occupy separate spans, 0 to 3 s and 6 to 9 s, so adding them sample by sample
    // joins them without mixing and the peak stays at 0.5.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] += high[i];
    }
    // `samples` is moved from here and must not be read afterwards.
    const ArrayAudioSampleSource source(std::move(samples));
    const OfflineDiarizerConfig config;
    const OfflineEmbeddingExtractor extractor(
        ml::MLModel::load(folder / "fbank"), ml::MLModel::load(folder / "embedding"),
        PLDATransform(ml::MLModel::load(folder / "plda"), {}), config);
    // 160000 samples are 10 s at 16 kHz, so the 12 s signal does not fit in a single window.
    EXPECT_EQ(extractor.fbankInputShape(), (std::vector<std::int64_t>{1, 1, 160000}));
    EXPECT_EQ(extractor.weightFrameCount(), 589);

    const SegmentationChunkStream stream;
    // The lambda holds references to `extractor`, `source` and `stream`. They are declared before
    // the future, so they are destroyed after it, and the destructor of a future from std::async
    // waits for the task to end.
    auto extraction =
        std::async(std::launch::async, [&] { return extractor.extractEmbeddings(source, stream); });
    const ml::MLModel segmentation = ml::MLModel::load(folder / "segmentation");
    try {
        // Runs on the test thread. The callback hands each chunk to the stream and asks for more
        // only while the stream reports it as enqueued; any other answer stops the segmentation.
        OfflineSegmentationProcessor().process(
            source, segmentation, config, [&stream](const SegmentationChunk& chunk) {
                return stream.yield(chunk) == SegmentationChunkStream::YieldResult::enqueued
                           ? SegmentationChunkContinuation::proceed
                           : SegmentationChunkContinuation::stop;
            });
        stream.finish();
    } catch (...) {
        // A segmentation error travels through the stream to the extracting thread. Both paths
        // have to finish the stream, since the consumer would otherwise have no sign that no more
        // chunks are coming.
        stream.finish(std::current_exception());
    }
    const std::vector<TimedEmbedding> result = extraction.get();

    ASSERT_FALSE(result.empty());
    bool sawFirstWindowSpeaker0 = false;
    bool sawFirstWindowSpeaker2 = false;
    for (const TimedEmbedding& embedding : result) {
        SCOPED_TRACE(std::to_string(embedding.chunkIndex) + "/" +
                     std::to_string(embedding.speakerIndex));
        // No tone was made for speaker 1, so an embedding for that index means activity was found
        // where there is none.
        ASSERT_NE(embedding.speakerIndex, 1);
        // Integer division rounds down to an even index: speaker 0 gives band 0 and speaker 2
        // gives band 2. Nearly the whole weight of the embedding must lie in that band.
        const std::size_t band = std::size_t(embedding.speakerIndex) / 2 * 2;
        EXPECT_GT(embedding.embedding256[band], 0.99f);
        EXPECT_EQ(embedding.rho128.size(), 128u);
        // The times are compared for the first window alone, which starts at 0 s, so its times can
        // be set directly against the positions of the tones.
        if (embedding.chunkIndex == 0 && embedding.speakerIndex == 0) {
            sawFirstWindowSpeaker0 = true;
            EXPECT_NEAR(embedding.startTime, 0.0, 0.05);
            EXPECT_NEAR(embedding.endTime, 3.0, 0.05);
        }
        if (embedding.chunkIndex == 0 && embedding.speakerIndex == 2) {
            sawFirstWindowSpeaker2 = true;
            EXPECT_NEAR(embedding.startTime, 6.0, 0.05);
            EXPECT_NEAR(embedding.endTime, 9.0, 0.05);
        }
    }
    // Without these flags the loop would also pass if one of the two speakers had no embedding in
    // the first window.
    EXPECT_TRUE(sawFirstWindowSpeaker0);
    EXPECT_TRUE(sawFirstWindowSpeaker2);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kestrune::test
