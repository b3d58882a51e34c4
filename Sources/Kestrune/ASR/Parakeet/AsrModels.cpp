/*
 * Assembles a loaded model set, supplies the configurations used to load one, and reads its
 * vocabulary from disk. Folder questions go through the version's repository, so a path given by a
 * caller is first resolved to that version's model folder. Vocabulary problems are logged or
 * thrown as AsrModelsError, with a missing file kept apart from an unreadable one.
 */
#include "AsrModels.h"

#include "AsrModelsError.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "ParakeetModelFolder.h"

#include <cstdlib>
#include <utility>

namespace kestrune {

// Takes ownership of the models by moving them in. The vocabulary moves into a shared const
// object, so copying the set later copies a pointer and not the token table.
AsrModels::AsrModels(std::optional<ml::MLModel> encoder, ml::MLModel preprocessor,
                     ml::MLModel decoder, ml::MLModel joint, std::optional<ml::MLModel> ctcHead,
                     ml::MLModelConfiguration configuration, ParakeetVocabulary vocabulary,
                     AsrModelVersion version)
    : encoder_(std::move(encoder))
    , preprocessor_(std::move(preprocessor))
    , decoder_(std::move(decoder))
    , joint_(std::move(joint))
    , ctcHead_(std::move(ctcHead))
    , configuration_(configuration)
    , vocabulary_(std::make_shared<const ParakeetVocabulary>(std::move(vocabulary)))
    , version_(version) {}

// Inside the class this name hides the free function that takes a version, so members must write
// kestrune::requiredModelNames to reach that one.
const ModelNameSet& AsrModels::requiredModelNames() {
    return ModelNames::ASR::requiredModels();
}

std::filesystem::path AsrModels::defaultCacheDirectory(AsrModelVersion version) {
    return ml::MLModelConfigurationUtils::defaultModelsDirectory(repository(version));
}

ml::MLModelConfiguration AsrModels::defaultConfiguration() {
    return ml::MLModelConfigurationUtils::defaultConfiguration(
        ml::MLComputeUnits::cpuAndNeuralEngine);
}

ml::MLModelConfiguration AsrModels::optimizedConfiguration(bool enableFP16) {
    ml::MLModelConfiguration configuration;
    // Only the presence of the variable counts, so CI=false also selects the CPU.
    configuration.computeUnits = std::getenv("CI") != nullptr
                                     ? ml::MLComputeUnits::cpuOnly
                                     : ml::MLComputeUnits::cpuAndNeuralEngine;
    configuration.allowLowPrecisionAccumulationOnGPU = enableFP16;
    return configuration;
}

ml::MLPredictionOptions AsrModels::optimizedPredictionOptions() {
    return ml::MLPredictionOptions{};
}

AppLogger AsrModels::logger() {
    return AppLogger(std::string(LoggerCategories::asrModels));
}

std::filesystem::path AsrModels::modelFolder(const std::filesystem::path& folder,
                                             AsrModelVersion version) {
    return ParakeetModelFolder::resolve(folder, repository(version));
}

// Resolves the folder, checks that the file exists, then parses it. Each failure ends in an
// AsrModelsError, so a returned vocabulary has been parsed successfully.
ParakeetVocabulary AsrModels::loadVocabulary(const std::filesystem::path& from,
                                             AsrModelVersion version) {
    const std::string fileName(vocabularyFileName(version));
    const std::filesystem::path file = modelFolder(from, version) / fileName;
    const AppLogger log = logger();
    // Checked before reading so that a missing file gives modelNotFound with its name and path,
    // not a general parsing failure.
    if (!ParakeetModelFolder::exists(file)) {
        log.warning("Vocabulary file not found at " + file.string() +
                    ". Please ensure the vocab file is downloaded with the models.");
        throw AsrModelsError::modelNotFound(fileName, file);
    }
    // Starts empty because parsing can fail in two ways: by throwing, handled in the catch, or by
    // returning nothing, handled after it.
    std::optional<ParakeetVocabulary> vocabulary;
    try {
        vocabulary = ParakeetVocabularyReader::parse(ParakeetVocabularyReader::readFile(file));
    } catch (const std::exception& failure) {
        log.error("Failed to load or parse vocabulary file at " + file.string() + ": " +
                  failure.what());
        // The caller gets a fixed message; the path and the underlying reason appear only in the
        // log line above. Exceptions not derived from std::exception pass through unchanged.
        throw AsrModelsError::loadingFailed("Vocabulary parsing failed");
    }
    if (!vocabulary) {
        throw AsrModelsError::loadingFailed("Vocabulary file has unexpected format");
    }
    log.info("Loaded vocabulary with " + std::to_string(vocabulary->size()) + " tokens from " +
             file.string());
    // The dereferenced optional is not a plain local, so without the explicit move the whole
    // vocabulary would be copied.
    return std::move(*vocabulary);
}

} // namespace kestrune
