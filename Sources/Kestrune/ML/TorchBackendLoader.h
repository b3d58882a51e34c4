#pragma once

// Finds and opens the LibTorch back end module (libkestrune_torch.so).

#include "TorchBackend.h"

#include <filesystem>
#include <vector>

namespace kestrune::ml {

// Where the module is looked for, in order: the file named by the
// KESTRUNE_TORCH_MODULE environment variable when it is set, the folder of
// the running program, then <program folder>/../lib/dantrel/.
std::vector<std::filesystem::path> torchModuleSearchPaths();

// Opens the first of `candidates` that exists and returns its back end. The
// module stays loaded for the rest of the process, so the back end and every
// model it loads stay valid. Throws TorchBackendError naming the places it
// looked when no candidate exists, and dlopen's reason when the module found
// cannot be opened or is not a back end of this interface version.
TorchBackend& openTorchBackend(const std::vector<std::filesystem::path>& candidates);

// The process's back end, opened from torchModuleSearchPaths() on the first
// call and shared afterwards. Safe to call from any thread; a failed attempt
// is not remembered, so a later call searches again.
TorchBackend& sharedTorchBackend();

} // namespace kestrune::ml
