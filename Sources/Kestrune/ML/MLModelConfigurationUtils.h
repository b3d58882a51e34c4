#pragma once

#include "Kestrune/Repo.h"
#include "MLModelConfiguration.h"

#include <filesystem>
#include <optional>

namespace kestrune::ml::MLModelConfigurationUtils {

// The configuration every model of the package starts from: the compute
// units given, low-precision accumulation on the GPU allowed.
MLModelConfiguration defaultConfiguration(MLComputeUnits computeUnits);

// The package's models folder, $XDG_DATA_HOME/Kestrune/Models (with the
// XDG default ~/.local/share when the variable is unset or not absolute),
// or a repository's folder inside it, named by its folder name. Nothing is
// created or checked on disk.
std::filesystem::path defaultModelsDirectory(std::optional<Repo> repo = std::nullopt);

// The user's data folder as the environment names it: $XDG_DATA_HOME when
// it is absolute, else $HOME/.local/share when HOME is set and not empty;
// nothing when neither says where it is.
std::optional<std::filesystem::path> userDataDirectory();

} // namespace kestrune::ml::MLModelConfigurationUtils
