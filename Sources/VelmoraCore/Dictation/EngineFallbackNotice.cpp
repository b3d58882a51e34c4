/*
 * Fills both placeholders in a single arg call, so marker-like text inside the provider's raw
 * value is not replaced by the engine name.
 */
#include "EngineFallbackNotice.h"

namespace velmora::EngineFallbackNotice {

QString localFallbackMessage(CloudProvider missingProvider, TranscriptionBackend engine) {
    return QStringLiteral("%1 key missing — using %2 for this dictation.")
        .arg(toRawValue(missingProvider), displayName(engine));
}

} // namespace velmora::EngineFallbackNotice
