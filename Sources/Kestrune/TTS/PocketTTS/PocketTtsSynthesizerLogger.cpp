/*
 * Holds the logger that the synthesis functions share, built on the first call and reused by later
 * ones.
 */
#include "PocketTtsSynthesizerLogger.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"

#include <string>

namespace kestrune::PocketTtsSynthesizer {

const AppLogger& logger() {
    static const AppLogger instance(std::string(LoggerCategories::pocketTtsSynthesizer));
    return instance;
}

} // namespace kestrune::PocketTtsSynthesizer
