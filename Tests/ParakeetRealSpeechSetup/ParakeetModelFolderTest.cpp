// Makes, once per machine, the Parakeet v3 model folder the real-speech tests
// decode with, in the real-speech cache's models root, as a user gets it: the
// program's own download, which fetches the publisher's checkpoint from the
// model hub and converts it into the folder the package loads. A folder made
// before is kept while the same back end module made it, so the tests always
// judge this build's conversion, and suites of other runs that load the
// folder meanwhile find it whole.
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Support/RealSpeech/RealSpeechCache.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dantrel::test::RealSpeechCache;
namespace fs = std::filesystem;

constexpr kestrune::AsrModelVersion version = kestrune::AsrModelVersion::v3;
constexpr kestrune::ParakeetEncoderPrecision precision = kestrune::ParakeetEncoderPrecision::int8;

fs::path modelFolder() {
    return fs::path(RealSpeechCache::parakeetModelsRoot().toStdString()) / "parakeet-tdt-0.6b-v3";
}

// Beside the folder: the back end module that made it.
fs::path madeFromStamp() {
    return modelFolder().string() + ".made-from";
}

std::string readFile(const fs::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The SHA-256 of the conversion's sources: the folder is made again when
// they change, not whenever a fresh build links the same code anew.
std::string madeBy() {
    std::vector<fs::path> sources;
    for (const char* folder :
         {"/Sources/Kestrune/ML/Torch", "/Sources/Kestrune/ASR/Parakeet/Conversion"}) {
        for (const fs::directory_entry& entry :
             fs::directory_iterator(DANTREL_SOURCE_DIR + std::string(folder))) {
            sources.push_back(entry.path());
        }
    }
    std::sort(sources.begin(), sources.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const fs::path& source : sources) {
        hash.addData(
            QByteArray::fromStdString(source.filename().string() + '\n' + readFile(source)));
    }
    return hash.result().toHex().toStdString() + '\n';
}

TEST(ParakeetModelFolder, TheProgramsDownloadMakesItFromThePublishersCheckpoint) {
    const bool current = kestrune::AsrModels::modelsExist(modelFolder(), version, precision) &&
                         readFile(madeFromStamp()) == madeBy();
    fs::remove(madeFromStamp());
    std::atomic<bool> sawProgress = false;
    try {
        const fs::path folder = kestrune::AsrModels::download(
            modelFolder(), !current, version, precision,
            [&sawProgress](const kestrune::DownloadProgress& progress) {
                if (progress.fractionCompleted > 0) {
                    sawProgress = true;
                }
            });
        EXPECT_EQ(folder, modelFolder());
    } catch (const std::exception& error) {
        FAIL() << "the program's download of Parakeet v3 from the model hub (huggingface.co) "
                  "failed: "
               << error.what();
    }
    ASSERT_TRUE(kestrune::AsrModels::modelsExist(modelFolder(), version, precision));
    EXPECT_TRUE(current || sawProgress) << "the download reported no progress";
    std::ofstream(madeFromStamp()) << madeBy();
}

// The folder loads and hears whisper.cpp's own sample, which any working
// English recognizer transcribes word for word.
TEST(ParakeetModelFolder, TheFolderHearsASpokenSample) {
    ASSERT_TRUE(kestrune::AsrModels::modelsExist(modelFolder(), version, precision));
    const kestrune::AsrModels models =
        kestrune::AsrModels::load(modelFolder(), std::nullopt, version, precision);
    kestrune::AsrManager manager;
    manager.loadModels(models);
    kestrune::TdtDecoderState state = kestrune::TdtDecoderState::make(manager.decoderLayerCount());
    const kestrune::ASRResult result =
        manager.transcribe(fs::path(DANTREL_WHISPER_SAMPLES_DIR "/jfk.wav"), state);
    std::string lowered = result.text;
    for (char& character : lowered) {
        character = char(std::tolower(static_cast<unsigned char>(character)));
    }
    EXPECT_NE(lowered.find("ask not what your country can do for you"), std::string::npos)
        << result.text;
}

} // namespace
