/*
 * Works out where a model set's folder lies and fetches the set when a file in it is missing.
 */
#include "ParakeetModelFolder.h"

#include "AsrModelsError.h"
#include "ParakeetModelSource.h"

#include <system_error>

namespace kestrune::ParakeetModelFolder {

std::filesystem::path parent(const std::filesystem::path& folder) {
    std::filesystem::path given = folder;
    // A trailing slash leaves an empty file name, so "/a/b/" first becomes "/a/b". The
    // has_relative_path test stops at a bare root, which is its own parent and would loop forever.
    while (!given.has_filename() && given.has_relative_path()) {
        given = given.parent_path();
    }
    return given.parent_path();
}

std::filesystem::path resolve(const std::filesystem::path& folder, Repo repo) {
    return parent(folder) / folderName(repo);
}

bool exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void fetchIfMissing(const std::filesystem::path& file, Repo repo,
                    const std::filesystem::path& parent, std::optional<std::string_view> variant,
                    const DownloadProgressHandler& progressHandler) {
    // Qualified, because argument-dependent lookup would also find std::filesystem::exists and
    // make the call ambiguous.
    if (ParakeetModelFolder::exists(file)) {
        return;
    }
    ParakeetModelSource::fetch(repo, parent, variant, {}, progressHandler);
    if (!ParakeetModelFolder::exists(file)) {
        throw AsrModelsError::modelNotFound(file.filename().string(), file);
    }
}

} // namespace kestrune::ParakeetModelFolder
