#pragma once

#include "Kestrune/Shared/Concurrency/CancellationError.h"

namespace velmora {

// The one cancellation error of the program and the on-device audio package,
// so a cancelled on-device run is caught by the program's own handlers.
using CancellationError = kestrune::CancellationError;

} // namespace velmora
