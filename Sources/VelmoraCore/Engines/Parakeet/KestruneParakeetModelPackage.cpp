/*
 * Forwards the check, the download and the load to kestrune::AsrModels, with the version and
 * precision fixed here for all three.
 */
#include "KestruneParakeetModelPackage.h"

namespace velmora {

namespace {

// These two values must stay the same in all three calls: otherwise modelsExist could accept a
// folder that load cannot use, or download could fetch a set that modelsExist does not look for.
constexpr kestrune::AsrModelVersion modelVersion = kestrune::AsrModelVersion::v3;
constexpr kestrune::ParakeetEncoderPrecision encoderPrecision =
    kestrune::ParakeetEncoderPrecision::int8;

} // namespace

bool KestruneParakeetModelPackage::modelsExist(const std::filesystem::path& modelFolder) const {
    return kestrune::AsrModels::modelsExist(modelFolder, modelVersion, encoderPrecision);
}

void KestruneParakeetModelPackage::download(
    const std::filesystem::path& modelFolder,
    const kestrune::DownloadProgressHandler& progressHandler) {
    kestrune::AsrModels::download(modelFolder, false, modelVersion, encoderPrecision,
                                  progressHandler);
}

kestrune::AsrModels
KestruneParakeetModelPackage::load(const std::filesystem::path& modelFolder,
                                   const kestrune::DownloadProgressHandler& progressHandler) {
    return kestrune::AsrModels::load(modelFolder, std::nullopt, modelVersion, encoderPrecision,
                                     std::nullopt, progressHandler);
}

} // namespace velmora
