#pragma once

// LibTorch comes first: its headers must see no macros defined by others.
#include "Kestrune/ML/TorchBackend.h"

#include <torch/script.h>

#include <filesystem>

namespace kestrune::ml::torch_module {

// Writes the model folders of a checkpoint family (see
// TorchBackend::convertCheckpoint). Throws std::runtime_error or LibTorch's
// errors; the back end turns them into a message.
void convertParakeetCheckpoint(CheckpointFamily family,
                               const std::filesystem::path& checkpointFolder,
                               const std::filesystem::path& modelsFolder);

} // namespace kestrune::ml::torch_module
