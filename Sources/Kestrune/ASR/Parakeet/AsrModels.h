#pragma once

#include "AsrModelVersion.h"
#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "Kestrune/ModelNameSet.h"
#include "Kestrune/ParakeetEncoderPrecision.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace kestrune {

class AppLogger;

// One loaded Parakeet model set: front end, encoder (split front ends only),
// prediction network, joint network, the optional CTC head of tdtCtc110m, the
// vocabulary and the configuration it was loaded with. Never changed once
// built; copies share the model objects and the vocabulary, and any number of
// recognizers may predict with them at once.
//
// The static members find, fetch, check and load sets. Every operation that
// takes a model folder works on the folder named after the version's
// repository (repository folder name) beside the folder it is given; for the
// default folders the two are the same.
class AsrModels {
public:
    AsrModels(std::optional<ml::MLModel> encoder, ml::MLModel preprocessor, ml::MLModel decoder,
              ml::MLModel joint, std::optional<ml::MLModel> ctcHead,
              ml::MLModelConfiguration configuration, ParakeetVocabulary vocabulary,
              AsrModelVersion version);

    const std::optional<ml::MLModel>& encoder() const { return encoder_; }
    const ml::MLModel& preprocessor() const { return preprocessor_; }
    const ml::MLModel& decoder() const { return decoder_; }
    const ml::MLModel& joint() const { return joint_; }
    const std::optional<ml::MLModel>& ctcHead() const { return ctcHead_; }
    const ml::MLModelConfiguration& configuration() const { return configuration_; }
    const ParakeetVocabulary& vocabulary() const { return *vocabulary_; }
    AsrModelVersion version() const { return version_; }
    // Whether the front end's features go through a separate encoder: every
    // version but tdtCtc110m.
    bool usesSplitFrontend() const { return kestrune::usesSplitFrontend(version_); }

    // The version-2 set: preprocessor, encoder, decoder and joint.
    static const ModelNameSet& requiredModelNames();
    // $XDG_DATA_HOME/Kestrune/Models/<the version's repository folder>;
    // nothing is created.
    static std::filesystem::path defaultCacheDirectory(AsrModelVersion version);

    // Presence (existence only, nothing opened) of the version's required
    // model folders and its vocabulary in the model folder of `folder`.
    static bool modelsExist(const std::filesystem::path& folder, AsrModelVersion version,
                            ParakeetEncoderPrecision encoderPrecision);
    // The same with the version read from the lower-cased path: the first of
    // tdtCtc110m, v2, v3 and tdtJa whose folder name occurs in it, else v3;
    // always the 8-bit encoder.
    static bool modelsExist(const std::filesystem::path& folder);

    // Whether every model of the version's default folder loads on the CPU.
    // Every problem is logged and reported as false; nothing is thrown.
    static bool
    isModelValid(AsrModelVersion version = AsrModelVersion::v3,
                 ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8);

    // Makes the version's files present and proves that each model loads,
    // fetching from the hub through DownloadUtils::loadModels as needed. A
    // complete folder returns at once without any request. With `force`, the
    // model folder the files land in is removed first. Returns `to`, or the
    // version's default folder. The handler goes to the hub unchanged.
    static std::filesystem::path
    download(const std::optional<std::filesystem::path>& to = std::nullopt, bool force = false,
             AsrModelVersion version = AsrModelVersion::v3,
             ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
             const DownloadProgressHandler& progressHandler = {});

    // Loads the set from the model folder of `from`, fetching what is missing
    // and repairing a damaged folder once (both by the hub), then the
    // vocabulary from `from`'s model folder. The front end of a split set
    // runs on the CPU only, the encoder on `encoderComputeUnits` when given,
    // the rest on the configuration's units. Throws AsrModelsError, or the
    // hub's error unchanged.
    static AsrModels
    load(const std::filesystem::path& from,
         const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
         AsrModelVersion version = AsrModelVersion::v3,
         ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
         std::optional<ml::MLComputeUnits> encoderComputeUnits = std::nullopt,
         const DownloadProgressHandler& progressHandler = {});
    // load() from the version's default folder with the 8-bit encoder.
    static AsrModels
    loadFromCache(const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
                  AsrModelVersion version = AsrModelVersion::v3,
                  std::optional<ml::MLComputeUnits> encoderComputeUnits = std::nullopt,
                  const DownloadProgressHandler& progressHandler = {});
    // load() of v3 with the 8-bit encoder from `from`, or the default v3
    // folder.
    static AsrModels loadWithAutoRecovery(
        const std::optional<std::filesystem::path>& from = std::nullopt,
        const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
        std::optional<ml::MLComputeUnits> encoderComputeUnits = std::nullopt,
        const DownloadProgressHandler& progressHandler = {});
    // download() without force, then load() from the folder it returns.
    static AsrModels
    downloadAndLoad(const std::optional<std::filesystem::path>& to = std::nullopt,
                    const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
                    AsrModelVersion version = AsrModelVersion::v3,
                    ParakeetEncoderPrecision encoderPrecision = ParakeetEncoderPrecision::int8,
                    std::optional<ml::MLComputeUnits> encoderComputeUnits = std::nullopt,
                    const DownloadProgressHandler& progressHandler = {});

    // cpuAndNeuralEngine with low-precision accumulation on the GPU allowed.
    static ml::MLModelConfiguration defaultConfiguration();
    // cpuOnly when the environment holds a variable named CI (any value),
    // else cpuAndNeuralEngine; low-precision accumulation as `enableFP16`.
    static ml::MLModelConfiguration optimizedConfiguration(bool enableFP16 = true);
    // Options with no output backings.
    static ml::MLPredictionOptions optimizedPredictionOptions();

private:
    // The category "AsrModels" under the package's default subsystem.
    static AppLogger logger();
    // The version's model folder for a folder given by a caller.
    static std::filesystem::path modelFolder(const std::filesystem::path& folder,
                                             AsrModelVersion version);
    static std::optional<ml::MLModel> loadCtcHead(const std::filesystem::path& parent,
                                                  const ml::MLModelConfiguration& configuration,
                                                  const DownloadProgressHandler& progressHandler);
    static ParakeetVocabulary loadVocabulary(const std::filesystem::path& from,
                                             AsrModelVersion version);

    std::optional<ml::MLModel> encoder_;
    ml::MLModel preprocessor_;
    ml::MLModel decoder_;
    ml::MLModel joint_;
    std::optional<ml::MLModel> ctcHead_;
    ml::MLModelConfiguration configuration_;
    std::shared_ptr<const ParakeetVocabulary> vocabulary_;
    AsrModelVersion version_;
};

} // namespace kestrune
