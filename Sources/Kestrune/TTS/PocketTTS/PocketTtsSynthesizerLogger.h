#pragma once

#include "Kestrune/Shared/Logging/AppLogger.h"

namespace kestrune::PocketTtsSynthesizer {

// The one logger of the synthesis operations (category
// "PocketTtsSynthesizer").
const AppLogger& logger();

} // namespace kestrune::PocketTtsSynthesizer
