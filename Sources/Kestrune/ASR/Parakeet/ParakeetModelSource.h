#pragma once

#include "Kestrune/ML/MLComputeUnits.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ModelNameSet.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the files of a Parakeet repository come from. Most repositories are
// the hub's exports, downloaded as they are (DownloadUtils::downloadRepo).
// One that the hub serves only as its publisher's checkpoint
// (ParakeetCheckpoint::forRepo) is made on this machine from that checkpoint
// (ParakeetCheckpointDownload) instead, under the same repository folder
// name.
namespace kestrune::ParakeetModelSource {

// Fills <directory>/<folderName(repo)> with the files the repository needs
// for `variant` and `additionalModelNames`. Throws the download service's
// errors and, for a checkpoint, the conversion's.
void fetch(Repo repo, const std::filesystem::path& directory,
           std::optional<std::string_view> variant, const ModelNameSet& additionalModelNames,
           const DownloadProgressHandler& progressHandler);

// DownloadUtils::loadModels with fetch() filling the folder, on the first
// load and on the loader's retry alike. A checkpoint's folder that lacks a
// model is made before the loader runs, outside its retry, so a checkpoint
// that does not convert (or a hub that refuses it) fails once instead of
// being fetched and converted twice. In offline mode nothing is made; the
// loader reports the missing models.
std::map<std::string, ml::MLModel> loadModels(Repo repo, const std::vector<std::string>& modelNames,
                                              const std::filesystem::path& directory,
                                              ml::MLComputeUnits computeUnits,
                                              std::optional<std::string_view> variant,
                                              const DownloadProgressHandler& progressHandler);

} // namespace kestrune::ParakeetModelSource
