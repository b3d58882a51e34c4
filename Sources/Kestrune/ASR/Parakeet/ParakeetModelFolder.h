#pragma once

#include "Kestrune/Repo.h"

#include <filesystem>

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

} // namespace kestrune::ParakeetModelFolder
