/*
 * Gets a language pack's files onto disk and turns them into a ParakeetLanguageModelSet. Both load
 * and download build a list of model names from the pack, hand it to DownloadUtils with the parent
 * of the pack's folder, and treat the vocabulary separately because it is not a model. download
 * returns early when modelsExist finds the pack present, unless forced; downloadAndLoad runs
 * download and then load on the folder it returns. No state is kept between calls: everything
 * comes from the pack and the arguments.
 */
#include "ParakeetLanguagePackLoader.h"

#include "AsrModelsError.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/SystemInfo.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "ParakeetModelFolder.h"

#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// Moves a model out of the map, or returns nothing when the name is absent. The entry itself stays
// behind with a moved-from model, so take each name only once.
std::optional<ml::MLModel> take(std::map<std::string, ml::MLModel>& models,
                                const std::string& name) {
    const auto found = models.find(name);
    if (found == models.end()) {
        return std::nullopt;
    }
    return std::move(found->second);
}

// Text for the log line only; it plays no part in choosing the file. A pack with a single encoder
// reports "default" whatever the flag says.
const char* encoderLabel(const ParakeetLanguagePack& pack, bool useInt8Encoder) {
    if (!pack.hasFp32Encoder) {
        return "default";
    }
    return useInt8Encoder ? "int8" : "fp32";
}

} // namespace

AppLogger ParakeetLanguagePackLoader::logger(const ParakeetLanguagePack& pack) {
    return AppLogger(pack.logCategory);
}

// The full-precision file is picked only if the pack offers it, names it and the caller turned the
// 8-bit one off; every other combination falls back to encoderFile. With hasFp32Encoder false, for
// example, useInt8Encoder = false still gives encoderFile. The result refers into `pack`, which
// must outlive it.
const std::string& ParakeetLanguagePackLoader::chosenEncoder(const ParakeetLanguagePack& pack,
                                                             bool useInt8Encoder) {
    if (!pack.hasFp32Encoder || useInt8Encoder || !pack.fp32EncoderFile) {
        return pack.encoderFile;
    }
    return *pack.fp32EncoderFile;
}

std::filesystem::path
ParakeetLanguagePackLoader::defaultCacheDirectory(const ParakeetLanguagePack& pack) {
    return ml::MLModelConfigurationUtils::defaultModelsDirectory(pack.repo);
}

ml::MLModelConfiguration ParakeetLanguagePackLoader::defaultConfiguration() {
    return ml::MLModelConfigurationUtils::defaultConfiguration(
        ml::MLComputeUnits::cpuAndNeuralEngine);
}

ParakeetLanguageModelSet
ParakeetLanguagePackLoader::load(const ParakeetLanguagePack& pack,
                                 const std::filesystem::path& from, bool useInt8Encoder,
                                 const std::optional<ml::MLModelConfiguration>& configuration,
                                 const DownloadProgressHandler& progressHandler) {
    const AppLogger log = logger(pack);
    SystemInfo::logOnce(log);
    log.info("Loading " + pack.displayName + " models from: " + from.string());
    // Only the compute units of this configuration reach the model loading below; the whole value
    // is stored in the returned set.
    const ml::MLModelConfiguration resolved = configuration.value_or(defaultConfiguration());
    const std::string& encoderFile = chosenEncoder(pack, useInt8Encoder);
    std::vector<std::string> names{pack.preprocessorFile, encoderFile, pack.decoderFile};
    if (pack.jointFile) {
        names.push_back(*pack.jointFile);
    }
    // `from` is the pack's own folder, while loadModels receives the folder above it together with
    // the repo.
    std::map<std::string, ml::MLModel> models =
        DownloadUtils::loadModels(pack.repo, names, ParakeetModelFolder::parent(from),
                                  resolved.computeUnits, std::nullopt, progressHandler);
    std::optional<ml::MLModel> preprocessor = take(models, pack.preprocessorFile);
    std::optional<ml::MLModel> encoder = take(models, encoderFile);
    std::optional<ml::MLModel> decoder = take(models, pack.decoderFile);
    // Checked before the dereferences in the return statement, since a name missing from the map
    // leaves its optional empty.
    if (!preprocessor || !encoder || !decoder) {
        throw AsrModelsError::loadingFailed("Failed to load " + pack.displayName +
                                            " models (preprocessor, encoder, or decoder missing)");
    }
    // Stays empty for a pack without a separate joint model, which is a valid result. Once the
    // pack names one, its absence is an error.
    std::optional<ml::MLModel> joint;
    if (pack.jointFile) {
        joint = take(models, *pack.jointFile);
        if (!joint) {
            throw AsrModelsError::loadingFailed("Failed to load " + pack.displayName +
                                                " joint model");
        }
    }
    log.info(std::string("Loaded preprocessor, encoder (") + encoderLabel(pack, useInt8Encoder) +
             "), decoder" + (joint ? ", and joint" : ""));
    // Read last, so a missing or malformed vocabulary fails the load after the models have been
    // loaded. Its errors pass through to the caller.
    ParakeetVocabulary vocabulary = loadVocabulary(pack, from);
    log.info("Successfully loaded " + pack.displayName + " models with " +
             std::to_string(vocabulary.size()) + " tokens");
    return ParakeetLanguageModelSet(std::move(*preprocessor), std::move(*encoder),
                                    std::move(*decoder), std::move(joint), resolved,
                                    std::move(vocabulary), pack.blankId);
}

std::filesystem::path
ParakeetLanguagePackLoader::download(const ParakeetLanguagePack& pack,
                                     const std::optional<std::filesystem::path>& to,
                                     bool useInt8Encoder, bool downloadBothEncoders, bool force,
                                     const DownloadProgressHandler& progressHandler) {
    const AppLogger log = logger(pack);
    SystemInfo::logOnce(log);
    // The default folder is used only when the caller gives none, and the same path is returned on
    // both exits.
    const std::filesystem::path target = to.value_or(defaultCacheDirectory(pack));
    log.info("Preparing " + pack.displayName + " models at: " + target.string());
    if (force) {
        // Renews the pack's folder the files land in; a differently named
        // folder the caller passed holds none of them and is left alone.
        std::filesystem::remove_all(ParakeetModelFolder::resolve(target, pack.repo));
    } else if (modelsExist(pack, target)) {
        log.info(pack.displayName + " models already present at: " + target.string());
        return target;
    }
    const std::string& encoderFile = chosenEncoder(pack, useInt8Encoder);
    std::vector<std::string> names{pack.preprocessorFile, pack.decoderFile, encoderFile};
    // Adds whichever encoder was not chosen above. With useInt8Encoder true the list already holds
    // encoderFile, so the fp32 file is appended; with false it holds the fp32 file and encoderFile
    // is appended. The list thus names both encoders without repeating the chosen one.
    if (pack.hasFp32Encoder && downloadBothEncoders && pack.fp32EncoderFile) {
        names.push_back(encoderFile == *pack.fp32EncoderFile ? pack.encoderFile
                                                             : *pack.fp32EncoderFile);
    }
    if (pack.jointFile) {
        names.push_back(*pack.jointFile);
    }
    // The returned models are dropped; callers that want them go on to load.
    DownloadUtils::loadModels(pack.repo, names, ParakeetModelFolder::parent(target),
                              ml::MLComputeUnits::cpuAndNeuralEngine, std::nullopt,
                              progressHandler);
    // The vocabulary is not in the list above, yet modelsExist requires it, so it is fetched here
    // as a separate step.
    ParakeetModelFolder::fetchIfMissing(
        ParakeetModelFolder::resolve(target, pack.repo) / pack.vocabularyFile, pack.repo,
        ParakeetModelFolder::parent(target), std::nullopt, progressHandler);
    log.info("Successfully downloaded " + pack.displayName + " models");
    return target;
}

ParakeetLanguageModelSet ParakeetLanguagePackLoader::downloadAndLoad(
    const ParakeetLanguagePack& pack, const std::optional<std::filesystem::path>& to,
    bool useInt8Encoder, const std::optional<ml::MLModelConfiguration>& configuration,
    const DownloadProgressHandler& progressHandler) {
    // Passes false for both downloadBothEncoders and force, so only the chosen encoder is
    // requested and a pack already present is reused instead of being deleted.
    const std::filesystem::path folder =
        download(pack, to, useInt8Encoder, false, false, progressHandler);
    return load(pack, folder, useInt8Encoder, configuration, progressHandler);
}

bool ParakeetLanguagePackLoader::modelsExist(const ParakeetLanguagePack& pack,
                                             const std::filesystem::path& folder) {
    const auto present = [&](const std::string& name) {
        return ParakeetModelFolder::exists(folder / name);
    };
    // Either encoder satisfies the check, and the caller's precision choice isn't consulted. A
    // joint model counts only when the pack names one, whereas the vocabulary is always required.
    const bool encoderPresent =
        present(pack.encoderFile) ||
        (pack.hasFp32Encoder && pack.fp32EncoderFile && present(*pack.fp32EncoderFile));
    return present(pack.preprocessorFile) && present(pack.decoderFile) && encoderPresent &&
           (!pack.jointFile || present(*pack.jointFile)) && present(pack.vocabularyFile);
}

ParakeetVocabulary ParakeetLanguagePackLoader::loadVocabulary(const ParakeetLanguagePack& pack,
                                                              const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / pack.vocabularyFile;
    if (!ParakeetModelFolder::exists(file)) {
        throw AsrModelsError::modelNotFound("vocab.json", file);
    }
    // An empty result means the text could not be parsed as a vocabulary, which is reported
    // differently from a file that does not exist.
    std::optional<ParakeetVocabulary> vocabulary =
        ParakeetVocabularyReader::parse(ParakeetVocabularyReader::readFile(file));
    if (!vocabulary) {
        throw AsrModelsError::loadingFailed(
            "Failed to parse vocab.json - expected array or dictionary format");
    }
    logger(pack).info("Loaded " + pack.displayName + " vocabulary with " +
                      std::to_string(vocabulary->size()) + " tokens from " + file.string());
    // Dereferencing the optional gives an lvalue, so without the move the whole vocabulary would
    // be copied.
    return std::move(*vocabulary);
}

} // namespace kestrune
