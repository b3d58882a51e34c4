/*
 * Checks, validates and fetches a Parakeet model set on disk. The existence checks look only for
 * files, while isModelValid() also loads each model from the default cache and turns failures into
 * a logged false. download() has ParakeetModelSource load the models one by one and then fetches
 * the vocabulary, unless the three-argument modelsExist() already finds the set complete. It has
 * no handler of its own, so an exception on the way reaches its caller.
 */
#include "AsrModels.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/SystemInfo.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "ParakeetModelFolder.h"
#include "ParakeetModelSource.h"

#include <string>
#include <vector>

namespace kestrune {
namespace {

// A model that download() proves loads, with the units it is tried on.
struct DownloadSpec {
    std::string fileName;
    ml::MLComputeUnits computeUnits;
};

// Lists the models in the order download() loads them: preprocessor, encoder if there is a file
// name for it, decoder, joint. With a split front end the preprocessor is tried on the CPU only;
// otherwise it gets the Neural Engine as well, like the rest.
std::vector<DownloadSpec> downloadSpecs(AsrModelVersion version,
                                        ParakeetEncoderPrecision precision) {
    std::vector<DownloadSpec> specs;
    const ml::MLComputeUnits frontEndUnits = usesSplitFrontend(version)
                                                 ? ml::MLComputeUnits::cpuOnly
                                                 : ml::MLComputeUnits::cpuAndNeuralEngine;
    specs.push_back({std::string(preprocessorFileName(version)), frontEndUnits});
    if (const std::optional<std::string_view> encoder = encoderFileName(version, precision)) {
        specs.push_back({std::string(*encoder), ml::MLComputeUnits::cpuAndNeuralEngine});
    }
    specs.push_back(
        {std::string(decoderFileName(version)), ml::MLComputeUnits::cpuAndNeuralEngine});
    specs.push_back({std::string(jointFileName(version)), ml::MLComputeUnits::cpuAndNeuralEngine});
    return specs;
}

} // namespace

bool AsrModels::modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision) {
    const std::filesystem::path models = modelFolder(folder, version);
    for (const std::string& name : kestrune::requiredModelNames(version, encoderPrecision)) {
        if (!ParakeetModelFolder::exists(models / name)) {
            return false;
        }
    }
    // The vocabulary is looked up last and on its own: a folder with every model but no vocabulary
    // counts as incomplete.
    return ParakeetModelFolder::exists(models / vocabularyFileName(version));
}

bool AsrModels::modelsExist(const std::filesystem::path& folder) {
    const std::string path = UnicodeText::lowercased(folder.string());
    AsrModelVersion version = AsrModelVersion::v3;
    // The version is inferred from the path. The first candidate whose folder name occurs anywhere
    // in it, ignoring case, wins, so this order decides when several match; with no match v3
    // stands.
    for (const AsrModelVersion candidate : {AsrModelVersion::tdtCtc110m, AsrModelVersion::v2,
                                            AsrModelVersion::v3, AsrModelVersion::tdtJa}) {
        const std::string name = UnicodeText::lowercased(folderName(repository(candidate)));
        if (path.find(name) != std::string::npos) {
            version = candidate;
            break;
        }
    }
    return modelsExist(folder, version, ParakeetEncoderPrecision::int8);
}

bool AsrModels::isModelValid(AsrModelVersion version, ParakeetEncoderPrecision encoderPrecision) {
    const AppLogger log = logger();
    try {
        const std::filesystem::path folder = defaultCacheDirectory(version);
        if (!modelsExist(folder, version, encoderPrecision)) {
            log.info("Model validation failed: model files not found");
            return false;
        }
        struct Entry {
            const char* label;
            std::optional<std::string_view> fileName;
        };
        const Entry entries[] = {
            {"Preprocessor", preprocessorFileName(version)},
            {"Encoder", encoderFileName(version, encoderPrecision)},
            {"Decoder", decoderFileName(version)},
            {"Joint", jointFileName(version)},
        };
        const ml::MLModelConfiguration configuration{ml::MLComputeUnits::cpuOnly, false};
        const std::filesystem::path models = modelFolder(folder, version);
        for (const Entry& entry : entries) {
            // No encoder file name for this version and precision means there is nothing to load,
            // which is not a failure.
            if (!entry.fileName) {
                continue;
            }
            // This inner handler puts the model's label in the log, and the first model that fails
            // ends the check. The outer handler covers what the folder lookup and the file check
            // throw.
            try {
                ml::MLModel::load(models / *entry.fileName, configuration);
            } catch (const std::exception& failure) {
                log.error(std::string("Model validation failed: ") + entry.label + " - " +
                          failure.what());
                return false;
            }
        }
        return true;
    } catch (const std::exception& failure) {
        log.error(std::string("Model validation failed: ") + failure.what());
        return false;
    }
}

std::filesystem::path AsrModels::download(const std::optional<std::filesystem::path>& to,
                                          bool force, AsrModelVersion version,
                                          ParakeetEncoderPrecision encoderPrecision,
                                          const DownloadProgressHandler& progressHandler) {
    const AppLogger log = logger();
    SystemInfo::logOnce(log);
    const std::filesystem::path target = to.value_or(defaultCacheDirectory(version));
    log.info("Downloading ASR models to: " + target.string());
    const std::filesystem::path parent = ParakeetModelFolder::parent(target);
    if (force) {
        // The files land in the version's folder beside the target; that is
        // what a forced download renews. A differently named folder the
        // caller passed holds none of them and is left alone.
        const std::filesystem::path models = modelFolder(target, version);
        std::filesystem::remove_all(models);
    } else if (modelsExist(target, version, encoderPrecision)) {
        log.info("ASR models already present at: " + target.string());
        return target;
    }
    const std::optional<std::string_view> variant = repositoryVariant(version, encoderPrecision);
    // The loaded models are dropped; the call matters for the files it leaves and for failing now
    // if a model does not load. One file per call lets each model have its own compute units.
    for (const DownloadSpec& spec : downloadSpecs(version, encoderPrecision)) {
        ParakeetModelSource::loadModels(repository(version), {spec.fileName}, parent,
                                        spec.computeUnits, variant, progressHandler);
    }
    // The vocabulary is not a model to load, so it is fetched separately, and only once every
    // model above has gone through.
    ParakeetModelFolder::fetchIfMissing(modelFolder(target, version) / vocabularyFileName(version),
                                        repository(version), parent, variant, progressHandler);
    log.info("Successfully downloaded ASR models");
    return target;
}

} // namespace kestrune
