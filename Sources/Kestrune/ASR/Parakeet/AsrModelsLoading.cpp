/*
 * Turns a model folder into a ready AsrModels object. Every public entry point here ends in
 * load(), which loads the front end, then the decoder and joint, then an optional CTC head and
 * finally the vocabulary, and passes them all to the constructor. A missing required model ends
 * the load with AsrModelsError::loadingFailed, while a CTC head that cannot be had is only logged.
 * Models are requested by the parent directory and repository, not by the given folder itself.
 */
#include "AsrModels.h"
#include "AsrModelsError.h"
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Kestrune/ModelNamesASR.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/SystemInfo.h"
#include "ParakeetModelFolder.h"
#include "ParakeetModelSource.h"

#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {

// A front-end model of a set and the units it is loaded for.
struct ModelSpec {
    std::string fileName;
    ml::MLComputeUnits computeUnits;
};

// Without a split front end the preprocessor is the only entry, and encoderComputeUnits has no
// effect. With one, the preprocessor is held to the CPU whatever the configuration says, and the
// encoder uses encoderComputeUnits, or the configured units if none were given.
std::vector<ModelSpec> frontEndSpecs(AsrModelVersion version, ParakeetEncoderPrecision precision,
                                     const ml::MLModelConfiguration& configuration,
                                     std::optional<ml::MLComputeUnits> encoderComputeUnits) {
    if (!usesSplitFrontend(version)) {
        return {{std::string(preprocessorFileName(version)), configuration.computeUnits}};
    }
    std::vector<ModelSpec> specs{
        {std::string(preprocessorFileName(version)), ml::MLComputeUnits::cpuOnly}};
    if (const std::optional<std::string_view> encoder = encoderFileName(version, precision)) {
        specs.push_back(
            {std::string(*encoder), encoderComputeUnits.value_or(configuration.computeUnits)});
    }
    return specs;
}

// The named model out of what the hub loaded, if it is there.
std::optional<ml::MLModel> take(std::map<std::string, ml::MLModel>& models,
                                const std::string& name) {
    const auto found = models.find(name);
    if (found == models.end()) {
        return std::nullopt;
    }
    // Moves the model out but leaves its entry in the map, so a name should be taken only once: a
    // second take would find the entry and return a moved-from model.
    return std::move(found->second);
}

} // namespace

AsrModels AsrModels::load(const std::filesystem::path& from,
                          const std::optional<ml::MLModelConfiguration>& configuration,
                          AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision,
                          std::optional<ml::MLComputeUnits> encoderComputeUnits,
                          const DownloadProgressHandler& progressHandler) {
    const AppLogger log = logger();
    SystemInfo::logOnce(log);
    log.info("Loading ASR models from: " + from.string());
    // From here on the decoder, joint and CTC head use these units; the front end may differ, as
    // frontEndSpecs() decides. The same configuration is stored in the result.
    const ml::MLModelConfiguration resolved = configuration.value_or(defaultConfiguration());
    const std::filesystem::path parent = ParakeetModelFolder::parent(from);
    const Repo repo = repository(version);
    const std::optional<std::string_view> variant = repositoryVariant(version, encoderPrecision);
    // Loads one file per call because the compute units apply to the whole call. An empty result
    // means the source returned no model of that name; exceptions from the source pass through.
    const auto loadOne = [&](const std::string& fileName, ml::MLComputeUnits units) {
        std::map<std::string, ml::MLModel> models = ParakeetModelSource::loadModels(
            repo, {fileName}, parent, units, variant, progressHandler);
        return take(models, fileName);
    };

    std::map<std::string, ml::MLModel> frontEnd;
    for (const ModelSpec& spec :
         frontEndSpecs(version, encoderPrecision, resolved, encoderComputeUnits)) {
        // A model that did not come back is left out without an error here; the checks after the
        // loop decide whether it was required.
        if (std::optional<ml::MLModel> model = loadOne(spec.fileName, spec.computeUnits)) {
            frontEnd.emplace(spec.fileName, std::move(*model));
            log.info("Loaded " + spec.fileName +
                     " with compute units: " + ml::name(spec.computeUnits));
        }
    }
    std::optional<ml::MLModel> preprocessor =
        take(frontEnd, std::string(preprocessorFileName(version)));
    if (!preprocessor) {
        throw AsrModelsError::loadingFailed("Failed to load preprocessor model");
    }
    std::optional<ml::MLModel> encoder;
    if (const std::optional<std::string_view> encoderFile =
            encoderFileName(version, encoderPrecision)) {
        encoder = take(frontEnd, std::string(*encoderFile));
    }
    // An absent encoder is an error only with a split front end. Otherwise frontEndSpecs() never
    // asked for one, so encoder stays empty even if encoderFileName() gives a name, and the result
    // is built without it.
    if (kestrune::usesSplitFrontend(version) && !encoder) {
        throw AsrModelsError::loadingFailed(
            "Failed to load encoder model (required for split frontend)");
    }

    std::optional<ml::MLModel> decoder =
        loadOne(std::string(decoderFileName(version)), resolved.computeUnits);
    if (!decoder) {
        throw AsrModelsError::loadingFailed("Failed to load decoder model");
    }
    const std::string jointFile(jointFileName(version));
    std::optional<ml::MLModel> joint = loadOne(jointFile, resolved.computeUnits);
    if (!joint) {
        // The message names the file, and for v3 adds the advice to delete the models directory;
        // the other versions get the name alone.
        throw AsrModelsError::loadingFailed(
            "Failed to load joint model " + jointFile +
            (version == AsrModelVersion::v3
                 ? " (required for v3; delete the models directory to force a fresh download)"
                 : ""));
    }
    log.info("Loaded " + jointFile);

    std::optional<ml::MLModel> ctcHead;
    // Only this version asks for a CTC head. For the others ctcHead stays empty, as it does here
    // when loadCtcHead() finds none, and loading goes on either way.
    if (version == AsrModelVersion::tdtCtc110m) {
        ctcHead = loadCtcHead(parent, resolved, progressHandler);
    }
    // Read after the models, from the caller's folder and version rather than from the parent
    // directory.
    ParakeetVocabulary vocabulary = loadVocabulary(from, version);
    log.info("Successfully loaded all ASR models with optimized compute units");
    return AsrModels(std::move(encoder), std::move(*preprocessor), std::move(*decoder),
                     std::move(*joint), std::move(ctcHead), resolved, std::move(vocabulary),
                     version);
}

// Tries a copy on disk first and the hub second. Standard exceptions from either attempt become a
// warning, so load() can carry on without the head.
std::optional<ml::MLModel> AsrModels::loadCtcHead(const std::filesystem::path& parent,
                                                  const ml::MLModelConfiguration& configuration,
                                                  const DownloadProgressHandler& progressHandler) {
    const AppLogger log = logger();
    const std::string fileName(ModelNames::ASR::ctcHeadFile);
    // The local copy is looked for in the folder of the combined TDT and CTC repository, whereas
    // the download further down asks a different one, parakeetCtc110m.
    const std::filesystem::path local = parent / folderName(Repo::parakeetTdtCtc110m) / fileName;
    if (ParakeetModelFolder::exists(local)) {
        try {
            ml::MLModel model = ml::MLModel::load(
                local, ml::MLModelConfiguration{configuration.computeUnits, false});
            log.info("[Beta] Loaded CTC head model from local directory");
            return model;
        } catch (const std::exception&) {
            // A local file that does not load is not the end: control falls through to the hub
            // attempt below.
            log.warning("CTC head model found but failed to load: " + local.string());
        }
    }
    try {
        std::map<std::string, ml::MLModel> models =
            DownloadUtils::loadModels(Repo::parakeetCtc110m, {fileName}, parent,
                                      configuration.computeUnits, std::nullopt, progressHandler);
        std::optional<ml::MLModel> model = take(models, fileName);
        if (model) {
            log.info("[Beta] Loaded CTC head model from HF repo");
        }
        // Still empty, with no warning, if the hub call succeeded but returned no model under this
        // name.
        return model;
    } catch (const std::exception& failure) {
        log.warning(std::string("CTC head model not available: ") + failure.what());
        return std::nullopt;
    }
}

// Always int8: the caller picks the version but not the encoder precision, and the folder is that
// version's default cache directory.
AsrModels AsrModels::loadFromCache(const std::optional<ml::MLModelConfiguration>& configuration,
                                   AsrModelVersion version,
                                   std::optional<ml::MLComputeUnits> encoderComputeUnits,
                                   const DownloadProgressHandler& progressHandler) {
    return load(defaultCacheDirectory(version), configuration, version,
                ParakeetEncoderPrecision::int8, encoderComputeUnits, progressHandler);
}

// A single call to load() with the version fixed to v3 and the precision to int8. Neither is
// worked out from the path, so a folder passed in has to belong to the v3 set. Without one, the
// default models directory for v3 is used.
AsrModels
AsrModels::loadWithAutoRecovery(const std::optional<std::filesystem::path>& from,
                                const std::optional<ml::MLModelConfiguration>& configuration,
                                std::optional<ml::MLComputeUnits> encoderComputeUnits,
                                const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder =
        from.value_or(ml::MLModelConfigurationUtils::defaultModelsDirectory(Repo::parakeetV3));
    return load(folder, configuration, AsrModelVersion::v3, ParakeetEncoderPrecision::int8,
                encoderComputeUnits, progressHandler);
}

AsrModels AsrModels::downloadAndLoad(const std::optional<std::filesystem::path>& to,
                                     const std::optional<ml::MLModelConfiguration>& configuration,
                                     AsrModelVersion version,
                                     ParakeetEncoderPrecision encoderPrecision,
                                     std::optional<ml::MLComputeUnits> encoderComputeUnits,
                                     const DownloadProgressHandler& progressHandler) {
    // force is false, so a set already complete is not downloaded again. Version and precision
    // must be the same in both calls, or load() would ask for other files than download() checked.
    const std::filesystem::path folder =
        download(to, false, version, encoderPrecision, progressHandler);
    return load(folder, configuration, version, encoderPrecision, encoderComputeUnits,
                progressHandler);
}

} // namespace kestrune
