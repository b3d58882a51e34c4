/*
 * Locates, fetches and loads the SenseVoice models as one set. downloadAndLoad() first lets
 * download() put the files in place and then passes the returned folder to load(), with the same
 * precision for both steps. The precision picks the download variant, the encoder's file name and
 * its compute units, so a folder filled for one precision may lack the encoder of another. Paths,
 * file checks and model loading are left to BatchModelFolder.
 */
#include "SenseVoiceModels.h"

#include "Kestrune/ASR/Shared/BatchModelFolder.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <string>

namespace kestrune {
namespace {

constexpr std::string_view notFoundPrefix = "SenseVoice model not found: ";

// Built at the first call, so it does not depend on the order in which static objects of different
// files are set up.
const AppLogger& logger() {
    static const AppLogger shared{std::string(LoggerCategories::senseVoiceModels)};
    return shared;
}

std::string compiledName(std::string_view name) {
    return std::string(name) + ".mlmodelc";
}

} // namespace

std::filesystem::path SenseVoiceModels::modelFolder() {
    // Has to stay the same path that download() builds and returns.
    return BatchModelFolder::modelsRoot() / folderName(Repo::senseVoiceSmall);
}

std::filesystem::path SenseVoiceModels::download(SenseVoiceEncoderPrecision precision, bool force,
                                                 const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path root = BatchModelFolder::modelsRoot();
    const std::filesystem::path folder = root / folderName(Repo::senseVoiceSmall);
    if (force) {
        // The error code keeps a failed removal from throwing; the download below then runs over
        // whatever is left.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        logger().info("SenseVoice models already present at: " + folder.string());
        return folder;
    }
    logger().info("Downloading SenseVoice models from HuggingFace...");
    // The downloader gets the root and not the model folder, so its files must land under
    // folderName() for the returned path to hold them.
    DownloadUtils::downloadRepo(Repo::senseVoiceSmall, root, toRawValue(precision), {},
                                progressHandler);
    logger().info("Successfully downloaded SenseVoice models");
    return folder;
}

SenseVoiceModels SenseVoiceModels::load(const std::filesystem::path& folder,
                                        SenseVoiceEncoderPrecision precision) {
    const ml::MLModelConfiguration preprocessorConfig{.computeUnits = ml::MLComputeUnits::cpuOnly};
    const ml::MLModelConfiguration encoderConfig{.computeUnits = encoderComputeUnits(precision)};
    // The preprocessor is loaded first, so when both models are missing the error names the
    // preprocessor.
    ml::MLModel preprocessor = BatchModelFolder::loadModel(
        folder, ModelNames::SenseVoice::preprocessor, preprocessorConfig, notFoundPrefix);
    ml::MLModel encoder = BatchModelFolder::loadModel(folder, encoderModelName(precision),
                                                      encoderConfig, notFoundPrefix);
    ParakeetVocabulary vocabulary = BatchModelFolder::loadVocabulary(folder);
    // The vocabulary's size has to be read before the return statement moves the vocabulary away.
    logger().info("Loaded SenseVoice (encoder: " + std::string(toRawValue(precision)) +
                  ", vocab: " + std::to_string(vocabulary.size()) + ")");
    return {std::move(preprocessor), std::move(encoder), std::move(vocabulary)};
}

SenseVoiceModels SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision precision,
                                                   const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder = download(precision, false, progressHandler);
    return load(folder, precision);
}

bool SenseVoiceModels::modelsExist(const std::filesystem::path& folder,
                                   SenseVoiceEncoderPrecision precision) {
    // A folder that holds an ".mlpackage" and no ".mlmodelc" fails this test, so download()
    // fetches even though load() could use the package.
    return BatchModelFolder::exists(folder / ModelNames::SenseVoice::preprocessorFile) &&
           BatchModelFolder::exists(folder / compiledName(encoderModelName(precision))) &&
           BatchModelFolder::exists(folder / ModelNames::SenseVoice::vocabularyFile);
}

} // namespace kestrune
