#pragma once

#include "Kestrune/Repo.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The folder convention of the Parakeet model sets: a set's files live in the
// folder named after its repository, beside whatever folder a caller names.
namespace kestrune::ParakeetModelFolder {

// The folder that holds `folder` ("/a/b" and "/a/b/" both give "/a").
std::filesystem::path parent(const std::filesystem::path& folder);

// The folder named after `repo` inside parent(folder); `folder` itself when
// it already carries that name.
std::filesystem::path resolve(const std::filesystem::path& folder, Repo repo);

// Whether anything is at `path`, following links; false when it cannot be
// told.
bool exists(const std::filesystem::path& path);

// Makes sure that `file`, a top-level file of `repo`'s folder below
// `parent` (the vocabulary), is present: when it is missing, the
// repository's missing files are fetched. The hub fetches a repository only
// when one of its models is missing, so without this a set whose vocabulary
// alone is gone would count as downloaded and never load. Throws the hub's
// error, or AsrModelsError modelNotFound when the file is still missing.
void fetchIfMissing(const std::filesystem::path& file, Repo repo,
                    const std::filesystem::path& parent, std::optional<std::string_view> variant,
                    const DownloadProgressHandler& progressHandler);

} // namespace kestrune::ParakeetModelFolder
