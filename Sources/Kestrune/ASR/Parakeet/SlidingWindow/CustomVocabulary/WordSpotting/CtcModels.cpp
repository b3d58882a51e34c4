/*
 * Locates, fetches and loads the CTC model pair with its vocabulary. download makes the files
 * present and checks that both models load, load goes through the hub loader and can repair the
 * folder, and loadDirect reads the given folder without the hub. The hub loader is handed the
 * parent folder and works in a subfolder named after the variant, so the hub paths depend on the
 * caller's folder having that name. The vocabulary is read last in both loading paths.
 */
#include "CtcModels.h"

#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ASR/Parakeet/ParakeetModelSource.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"

#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {

const AppLogger& logger() {
    static const AppLogger shared{std::string(LoggerCategories::ctcModels)};
    return shared;
}

// The order matters: load and loadDirect take index 0 as the MelSpectrogram model and index 1 as
// the AudioEncoder.
const std::vector<std::string>& modelFiles() {
    static const std::vector<std::string> files{std::string(ModelNames::CTC::melSpectrogramPath),
                                                std::string(ModelNames::CTC::audioEncoderPath)};
    return files;
}

// The folder the hub loader works in: the parent of `folder`.
std::filesystem::path baseFolder(const std::filesystem::path& folder) {
    // A trailing separator leaves the path without a file name, and its parent is then the folder
    // itself. So "/m/x" needs one step up to reach "/m", and "/m/x/" needs two.
    return folder.has_filename() ? folder.parent_path() : folder.parent_path().parent_path();
}

// Where the hub loader puts and looks for the variant's files.
std::filesystem::path landingFolder(const std::filesystem::path& folder, CtcModelVariant variant) {
    // Equals `folder` only when that folder carries the variant's cache folder name; otherwise it
    // is a sibling.
    return baseFolder(folder) / cacheFolderName(variant);
}

std::string computeUnitsName(ml::MLComputeUnits units) {
    const int raw = ml::toRawValue(units);
    // The range check keeps raw values outside 0 to 3 away from ml::name.
    return raw >= 0 && raw <= 3 ? ml::name(units) : "unknown";
}

std::map<std::string, ml::MLModel> loadWithRepair(const std::filesystem::path& folder,
                                                  CtcModelVariant variant,
                                                  const std::vector<std::string>& files,
                                                  ml::MLComputeUnits computeUnits) {
    return ParakeetModelSource::loadModels(repo(variant), files, baseFolder(folder), computeUnits,
                                           std::nullopt, {});
}

// The model in `file`, loaded as it is or, when that fails, from a compiled
// copy that serves this load only.
ml::MLModel loadOrCompile(const std::filesystem::path& file, std::string_view name,
                          const ml::MLModelConfiguration& configuration) {
    std::optional<ml::MLModel> model;
    try {
        model = ml::MLModel::load(file, configuration);
        logger().info("Loaded " + std::string(name) + " directly from: " + file.string());
    } catch (const std::exception&) {
        // The failure is only logged, because compilation gets a second try. That try runs outside
        // this handler, so its own errors reach the caller.
        logger().info("Direct load failed, attempting compilation...");
    }
    if (model) {
        return *model;
    }
    const std::filesystem::path compiled = ml::MLModel::compileModel(file);
    // The compiled copy is removed whether or not it loads, so a failed load leaves no copy
    // behind; the load error is then rethrown.
    try {
        ml::MLModel loaded = ml::MLModel::load(compiled, configuration);
        ml::MLModel::removeCompiledModel(compiled);
        return loaded;
    } catch (...) {
        ml::MLModel::removeCompiledModel(compiled);
        throw;
    }
}

} // namespace

ml::MLModelConfiguration CtcModels::defaultConfiguration() {
    return ml::MLModelConfigurationUtils::defaultConfiguration(
        ml::MLComputeUnits::cpuAndNeuralEngine);
}

std::filesystem::path CtcModels::defaultCacheDirectory(CtcModelVariant variant) {
    return ml::MLModelConfigurationUtils::defaultModelsDirectory(repo(variant));
}

bool CtcModels::modelsExist(const std::filesystem::path& folder) {
    std::error_code ignored;
    for (const std::string& name : ModelNames::CTC::requiredModels()) {
        // With the error_code overload a path that cannot be examined counts as missing instead of
        // throwing.
        if (!std::filesystem::exists(folder / name, ignored)) {
            return false;
        }
    }
    return std::filesystem::exists(folder / ModelNames::CTC::vocabularyPath, ignored);
}

std::filesystem::path CtcModels::download(const std::optional<std::filesystem::path>& folder,
                                          CtcModelVariant variant, bool force) {
    const std::filesystem::path target = folder.value_or(defaultCacheDirectory(variant));
    const std::string name(displayName(variant));
    logger().info("Preparing CTC models (" + name + ") at: " + target.string());
    const std::filesystem::path landing = landingFolder(target, variant);
    if (force) {
        // symlink_status does not follow links, so a dangling link is found and deleted too; plain
        // exists would report it as absent.
        if (std::filesystem::exists(std::filesystem::symlink_status(landing))) {
            std::filesystem::remove_all(landing);
        }
    } else if (modelsExist(target)) {
        logger().info("CTC models already present at: " + target.string());
        return target;
    }
    // The hub loader fetches only when a model folder is missing; a folder
    // that lacks vocab.json or the tokenizer would stay incomplete for good.
    if (!modelsExist(landing)) {
        ParakeetModelSource::fetch(repo(variant), baseFolder(target), std::nullopt, {}, {});
    }
    // The loaded models are discarded; this pass only proves that each file loads. It goes through
    // the repairing loader, so a folder that fails here may be fetched again.
    for (const std::string& file : modelFiles()) {
        loadWithRepair(target, variant, {file}, ml::MLComputeUnits::cpuAndNeuralEngine);
    }
    logger().info("Successfully downloaded CTC models (" + name + ")");
    return target;
}

CtcModels CtcModels::downloadAndLoad(const std::optional<std::filesystem::path>& folder,
                                     CtcModelVariant variant) {
    const std::filesystem::path target = download(folder, variant, false);
    return load(target, variant);
}

CtcModels CtcModels::load(const std::filesystem::path& folder, CtcModelVariant variant) {
    const std::string name(displayName(variant));
    logger().info("Loading CTC models (" + name + ") from: " + folder.string());
    const ml::MLModelConfiguration configuration = defaultConfiguration();
    const std::map<std::string, ml::MLModel> models =
        loadWithRepair(folder, variant, modelFiles(), configuration.computeUnits);
    const auto melSpectrogram = models.find(modelFiles()[0]);
    const auto encoder = models.find(modelFiles()[1]);
    // The results are looked up by file name, so a name the loader did not return ends here
    // instead of dereferencing end().
    if (melSpectrogram == models.end() || encoder == models.end()) {
        throw AsrModelsError::loadingFailed(
            "Failed to load CTC MelSpectrogram or AudioEncoder models");
    }
    // Read after the models, because loading them may fetch or replace the folder's files,
    // vocab.json included.
    ParakeetVocabulary vocabulary = loadVocabulary(folder);
    logger().info("Successfully loaded CTC models (" + name + ") and vocabulary");
    return CtcModels{melSpectrogram->second, encoder->second, configuration, std::move(vocabulary),
                     variant};
}

CtcModels CtcModels::loadDirect(const std::filesystem::path& folder, CtcModelVariant variant) {
    logger().info("Loading CTC models directly from: " + folder.string());
    const ml::MLModelConfiguration configuration = defaultConfiguration();
    std::vector<ml::MLModel> models;
    const std::string_view names[] = {ModelNames::CTC::melSpectrogram,
                                      ModelNames::CTC::audioEncoder};
    // Indexes `names` and modelFiles() in parallel, so both must list the models in the same
    // order; models[0] and models[1] below rely on it as well.
    for (std::size_t index = 0; index < 2; ++index) {
        const std::filesystem::path file = folder / modelFiles()[index];
        std::error_code ignored;
        // A missing file is reported by model name here, before loadOrCompile could take it for a
        // model that needs compiling.
        if (!std::filesystem::exists(file, ignored)) {
            throw AsrModelsError::modelNotFound(std::string(names[index]), file);
        }
        models.push_back(loadOrCompile(file, names[index], configuration));
    }
    logger().info("CTC models loaded with computeUnits: " +
                  computeUnitsName(configuration.computeUnits));
    ParakeetVocabulary vocabulary = loadVocabulary(folder);
    logger().info("Successfully loaded CTC models directly (" + std::to_string(vocabulary.size()) +
                  " vocab tokens)");
    return CtcModels{models[0], models[1], configuration, std::move(vocabulary), variant};
}

ParakeetVocabulary CtcModels::loadVocabulary(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / ModelNames::CTC::vocabularyPath;
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) {
        throw AsrModelsError::modelNotFound(std::string(ModelNames::CTC::vocabularyPath), file);
    }
    const std::string text = ParakeetVocabularyReader::readFile(file);
    // Text that does not parse as a table gives an empty vocabulary, not an error, so the token
    // count in the log is the visible sign of it. Only a missing file is reported as
    // modelNotFound.
    ParakeetVocabulary vocabulary =
        ParakeetVocabularyReader::parseTable(text).value_or(ParakeetVocabulary{});
    logger().info("Loaded CTC vocabulary with " + std::to_string(vocabulary.size()) +
                  " tokens from " + file.string());
    return vocabulary;
}

} // namespace kestrune
