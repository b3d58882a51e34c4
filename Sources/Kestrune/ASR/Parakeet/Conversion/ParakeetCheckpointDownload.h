#pragma once

#include "Kestrune/ModelNameSet.h"
#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "ParakeetCheckpoint.h"

#include <filesystem>
#include <stop_token>

namespace kestrune {

// Makes a repository's model folder on this machine from its publisher's
// checkpoint. The checkpoint's files are fetched into a staging folder
// beside the model folder, <directory>/.<folderName>.download/ (a dot
// folder no presence check looks at), checked against the hub's listing,
// converted there into a fresh folder, and that folder is renamed to
// <directory>/<folderName> in one step. Until that rename nothing counts as
// downloaded; after it the checkpoint's files are removed.
//
// What a failure leaves: a failed or interrupted download keeps the files
// already checked in the staging folder, so the next install fetches only
// the rest; a conversion that fails removes the staging folder with the
// checkpoint, since the same files would fail the same way. Installs of one
// folder run one at a time.
class ParakeetCheckpointDownload {
public:
    ParakeetCheckpointDownload() = delete;

    // <directory>/.<folderName(repo)>.download
    static std::filesystem::path stagingFolder(Repo repo, const std::filesystem::path& directory);

    // Makes <directory>/<folderName(repo)> from `checkpoint`, unless every
    // file the conversion makes is already there. Progress: the download's
    // listing and file reports from 0 to 0.5, then each model named in the
    // compiling phase at 0.5 while the conversion writes it. Throws the
    // download service's errors unchanged (offline refusal labelled
    // "downloadRepo(<folderName>)"; HuggingFaceDownloadError modelNotFound,
    // before any request, for a required name the conversion does not make),
    // AsrModelsError modelCompilationFailed when the conversion fails or
    // leaves out one of its files, and the file-system error of a failed
    // rename.
    static void install(Repo repo, const ParakeetCheckpoint& checkpoint,
                        const std::filesystem::path& directory, const ModelNameSet& requiredNames,
                        const DownloadProgressHandler& progressHandler,
                        const std::stop_token& stopToken = {});
};

} // namespace kestrune
