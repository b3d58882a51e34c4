// Makes, once per machine, the Parakeet CTC 0.6B model folder the
// custom-vocabulary tests spot terms with: the program's own conversion of
// the publisher's checkpoint (fetched by the ParakeetCtcRuntime setup) into
// the folder the package loads. A folder made from the same checkpoint
// before is kept.
#include "Support/RealSpeech/ParakeetCtcModelFolder.h"

#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpoint.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointConverter.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcGreedyDecoder.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcKeywordSpotter.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CustomVocabulary/WordSpotting/CtcModels.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Support/RealSpeech/RealSpeechCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dantrel::test::ParakeetCtcModelFolder;
namespace fs = std::filesystem;

// Beside the folder: the checkpoint folder it was made from.
fs::path sourceStamp() {
    return ParakeetCtcModelFolder::folder().string() + ".source";
}

std::string readFile(const fs::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(ParakeetCtcModelFolder, TheProgramConvertsThePublishersCheckpoint) {
    const QString checkpoint = ParakeetCtcModelFolder::checkpoint();
    ASSERT_REAL_SPEECH_READY(checkpoint);
    const std::string source = checkpoint.toStdString();
    const fs::path folder = ParakeetCtcModelFolder::folder();
    if (kestrune::CtcModels::modelsExist(folder) && readFile(sourceStamp()) == source) {
        return;
    }
    fs::remove_all(folder);
    fs::remove(sourceStamp());
    const fs::path staging = folder.string() + ".partial";
    fs::remove_all(staging);
    fs::create_directories(staging);
    try {
        kestrune::ParakeetCheckpointConverter::convert(
            *kestrune::ParakeetCheckpoint::forRepo(kestrune::Repo::parakeetCtc06b), source,
            staging);
    } catch (const std::exception& error) {
        fs::remove_all(staging);
        FAIL() << "the program could not convert " << source << ": " << error.what();
    }
    fs::rename(staging, folder);
    ASSERT_TRUE(kestrune::CtcModels::modelsExist(folder));
    std::ofstream(sourceStamp()) << source;
}

// The folder loads as the package loads it and hears whisper.cpp's own
// sample as the keyword spotter reads it: one frame every 80 ms of the
// audio (a shorter or longer step would put every term at the wrong time)
// and, decoded greedily with the blank the spotter takes (the id past the
// vocabulary's last piece), the words that were said.
TEST(ParakeetCtcModelFolder, TheSpotterHearsASpokenSampleFrameByFrame) {
    const fs::path folder = ParakeetCtcModelFolder::folder();
    ASSERT_TRUE(kestrune::CtcModels::modelsExist(folder));
    const kestrune::CtcModels models =
        kestrune::CtcModels::loadDirect(folder, kestrune::CtcModelVariant::ctc06b);
    const auto blankId = std::int64_t(models.vocabulary.size());
    const kestrune::CtcKeywordSpotter spotter(models, blankId);
    const std::vector<float> samples = kestrune::AudioConverter().resampleAudioFile(
        fs::path(DANTREL_WHISPER_SAMPLES_DIR "/jfk.wav"));
    ASSERT_LT(samples.size(), std::size_t(spotter.maxModelSamples));

    const kestrune::CtcKeywordSpotter::SpotKeywordsResult result = spotter.spotKeywordsWithLogProbs(
        samples, kestrune::CustomVocabularyContext({}, 0.5F, -12.0F, 0.5F, 0.54F, 3), std::nullopt);

    EXPECT_NEAR(result.frameDuration, 0.08, 0.001);
    EXPECT_NEAR(double(result.logProbs.size()), double(samples.size()) / 1280.0, 1.0);
    ASSERT_FALSE(result.logProbs.empty());
    EXPECT_EQ(result.logProbs.front().size(), std::size_t(blankId + 1));
    const std::string heard =
        kestrune::ctcGreedyDecode(result.logProbs, models.vocabulary, blankId);
    EXPECT_NE(heard.find("ask not what your country can do for you"), std::string::npos) << heard;
}

} // namespace
