/*
 * Finds, fetches and loads the models and vocabulary that one precision needs. downloadAndLoad
 * calls download, which returns at once when modelsExist finds the whole set and otherwise fetches
 * the repository, then hands the folder to load. Both load and modelsExist take their names from
 * ParaformerModelFiles::forPrecision, so the check and the loading agree on the models that count.
 * The folder path is built separately in modelFolder and download and must stay the same in both.
 */
#include "ParaformerModels.h"

#include "Kestrune/ASR/Shared/BatchModelFolder.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <array>
#include <string>

namespace kestrune {
namespace {

constexpr std::string_view notFoundPrefix = "Paraformer model not found: ";

// The logger is built on the first call; C++ initialises a local static once even when several
// threads arrive together.
const AppLogger& logger() {
    static const AppLogger shared{std::string(LoggerCategories::paraformerModels)};
    return shared;
}

} // namespace

std::filesystem::path ParaformerModels::modelFolder() {
    return BatchModelFolder::modelsRoot() / folderName(Repo::paraformerLargeZh);
}

std::filesystem::path ParaformerModels::download(ParaformerPrecision precision, bool force,
                                                 const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path root = BatchModelFolder::modelsRoot();
    const std::filesystem::path folder = root / folderName(Repo::paraformerLargeZh);
    if (force) {
        std::error_code ignored;
        // The error_code overload keeps a failed deletion from throwing, and the fetch below runs
        // either way.
        std::filesystem::remove_all(folder, ignored);
    } else if (modelsExist(folder, precision)) {
        logger().info("Paraformer models already present at: " + folder.string());
        return folder;
    }
    logger().info("Downloading Paraformer models from HuggingFace...");
    // The call gets the root, not the model folder, so the files are expected under the
    // repository's own folder name, which is the path returned below.
    DownloadUtils::downloadRepo(Repo::paraformerLargeZh, root, std::nullopt, {}, progressHandler);
    logger().info("Successfully downloaded Paraformer models");
    return folder;
}

ParaformerModels ParaformerModels::downloadAndLoad(ParaformerPrecision precision,
                                                   const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder = download(precision, false, progressHandler);
    return load(folder, precision);
}

ParaformerModels ParaformerModels::load(const std::filesystem::path& folder,
                                        ParaformerPrecision precision) {
    const ParaformerModelFiles files = ParaformerModelFiles::forPrecision(precision);
    const ml::MLModelConfiguration cpuOnly{.computeUnits = ml::MLComputeUnits::cpuOnly};
    const ml::MLModelConfiguration neural{.computeUnits = ml::MLComputeUnits::cpuAndNeuralEngine};
    ml::MLModel preprocessor =
        BatchModelFolder::loadModel(folder, files.preprocessor, cpuOnly, notFoundPrefix);
    ml::MLModel encoder =
        BatchModelFolder::loadModel(folder, files.encoder, neural, notFoundPrefix);
    ml::MLModel cifAlphas =
        BatchModelFolder::loadModel(folder, files.cifAlphas, neural, notFoundPrefix);
    ml::MLModel decoder =
        BatchModelFolder::loadModel(folder, files.decoder, neural, notFoundPrefix);
    ParakeetVocabulary vocabulary = BatchModelFolder::loadVocabulary(folder);
    logger().info("Loaded Paraformer (encoder/decoder: " + std::string(toRawValue(precision)) +
                  ", vocab: " + std::to_string(vocabulary.size()) + ")");
    // The braces fill the members in declaration order. The four models share one type, so
    // swapping two of them here would still compile.
    return {std::move(preprocessor), std::move(encoder), std::move(cifAlphas), std::move(decoder),
            std::move(vocabulary)};
}

bool ParaformerModels::modelsExist(const std::filesystem::path& folder,
                                   ParaformerPrecision precision) {
    const ParaformerModelFiles files = ParaformerModelFiles::forPrecision(precision);
    // The model names carry no extension, so the compiled suffix is added here, while the
    // vocabulary name is used as it is. With only the fp16 files present, a check for int8 looks
    // for a different encoder and decoder and returns false.
    const std::array<std::string, 5> required{
        std::string(files.preprocessor) + ".mlmodelc", std::string(files.encoder) + ".mlmodelc",
        std::string(files.cifAlphas) + ".mlmodelc", std::string(files.decoder) + ".mlmodelc",
        std::string(BatchModelFolder::vocabularyFileName)};
    for (const std::string& name : required) {
        if (!BatchModelFolder::exists(folder / name)) {
            return false;
        }
    }
    return true;
}

} // namespace kestrune
