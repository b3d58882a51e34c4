// Makes, once per machine, the Parakeet v3 model folder the real-speech tests
// decode with, in the real-speech cache's models root: the program's own
// conversion of the publisher's checkpoint (fetched by the
// ParakeetReferenceRuntime setup) into the folder the package loads. A folder
// made from the same checkpoint before is kept.
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpoint.h"
#include "Kestrune/ASR/Parakeet/Conversion/ParakeetCheckpointConverter.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Support/RealSpeech/RealSpeechCache.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using dantrel::test::RealSpeechCache;
namespace fs = std::filesystem;

constexpr kestrune::AsrModelVersion version = kestrune::AsrModelVersion::v3;
constexpr kestrune::ParakeetEncoderPrecision precision = kestrune::ParakeetEncoderPrecision::int8;

fs::path modelFolder() {
    return fs::path(RealSpeechCache::parakeetModelsRoot().toStdString()) / "parakeet-tdt-0.6b-v3";
}

// Beside the folder: the checkpoint folder it was made from.
fs::path sourceStamp() {
    return modelFolder().string() + ".source";
}

std::string readFile(const fs::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

TEST(ParakeetModelFolder, TheProgramConvertsThePublishersCheckpoint) {
    const QString checkpoint = RealSpeechCache::parakeetCheckpoint();
    ASSERT_REAL_SPEECH_READY(checkpoint);
    const std::string source = checkpoint.toStdString();
    if (kestrune::AsrModels::modelsExist(modelFolder(), version, precision) &&
        readFile(sourceStamp()) == source) {
        return;
    }
    fs::remove_all(modelFolder());
    fs::remove(sourceStamp());
    const fs::path staging = modelFolder().string() + ".partial";
    fs::remove_all(staging);
    fs::create_directories(staging);
    try {
        kestrune::ParakeetCheckpointConverter::convert(
            *kestrune::ParakeetCheckpoint::forRepo(kestrune::Repo::parakeetV3), source, staging);
    } catch (const std::exception& error) {
        fs::remove_all(staging);
        FAIL() << "the program could not convert " << source << ": " << error.what();
    }
    fs::rename(staging, modelFolder());
    ASSERT_TRUE(kestrune::AsrModels::modelsExist(modelFolder(), version, precision));
    std::ofstream(sourceStamp()) << source;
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
