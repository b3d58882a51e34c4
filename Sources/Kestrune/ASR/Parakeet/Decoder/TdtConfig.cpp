/*
 * Builds the default configuration once, on first use, and shares it.
 */
#include "TdtConfig.h"

namespace kestrune {

const TdtConfig& TdtConfig::defaults() {
    static const TdtConfig config;
    return config;
}

} // namespace kestrune
