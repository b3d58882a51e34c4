/*
 * Decides whether a repository's files are downloaded as they are or built from a checkpoint, and
 * loads models on top of that decision. The choice is made in fetch, which loadModels also hands
 * to DownloadUtils::loadModels, so a folder is filled by the same rule whichever of them asks for
 * it.
 */
#include "ParakeetModelSource.h"

#include "Conversion/ParakeetCheckpoint.h"
#include "Conversion/ParakeetCheckpointDownload.h"
#include "Kestrune/ModelNames.h"
#include "Kestrune/Shared/Download/DownloadUtils.h"

#include <system_error>

namespace kestrune::ParakeetModelSource {

namespace {

ModelNameSet namesToHave(Repo repo, std::optional<std::string_view> variant,
                         const ModelNameSet& additionalModelNames) {
    ModelNameSet names = ModelNames::getRequiredModelNames(repo, variant);
    names.insert(additionalModelNames.begin(), additionalModelNames.end());
    return names;
}

bool lacksAnyOf(const std::filesystem::path& folder, const ModelNameSet& names) {
    for (const std::string& name : names) {
        std::error_code ignored;
        // symlink_status does not follow links, so a link counts as present even when its target
        // is gone. A status that cannot be read counts as missing instead of throwing.
        if (!std::filesystem::exists(std::filesystem::symlink_status(folder / name, ignored))) {
            return true;
        }
    }
    return false;
}

} // namespace

void fetch(Repo repo, const std::filesystem::path& directory,
           std::optional<std::string_view> variant, const ModelNameSet& additionalModelNames,
           const DownloadProgressHandler& progressHandler) {
    if (const std::optional<ParakeetCheckpoint> checkpoint = ParakeetCheckpoint::forRepo(repo)) {
        // The conversion gets the full list of names, required and additional, while downloadRepo
        // below takes the variant and the additional names separately.
        ParakeetCheckpointDownload::install(repo, *checkpoint, directory,
                                            namesToHave(repo, variant, additionalModelNames),
                                            progressHandler);
        return;
    }
    DownloadUtils::downloadRepo(repo, directory, variant, additionalModelNames, progressHandler);
}

std::map<std::string, ml::MLModel> loadModels(Repo repo, const std::vector<std::string>& modelNames,
                                              const std::filesystem::path& directory,
                                              ml::MLComputeUnits computeUnits,
                                              std::optional<std::string_view> variant,
                                              const DownloadProgressHandler& progressHandler) {
    if (ParakeetCheckpoint::forRepo(repo) && !DownloadUtils::enforceOffline) {
        const ModelNameSet additional(modelNames.begin(), modelNames.end());
        // The check covers the names the variant requires as well as those the caller asked for,
        // so a complete folder goes straight to the loader.
        if (lacksAnyOf(directory / folderName(repo), namesToHave(repo, variant, additional))) {
            fetch(repo, directory, variant, additional, progressHandler);
        }
    }
    return DownloadUtils::loadModels(repo, modelNames, directory, computeUnits, variant,
                                     progressHandler, fetch);
}

} // namespace kestrune::ParakeetModelSource
