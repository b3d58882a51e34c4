#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Providers/CloudProvider.h"

#include <QString>

// The notice shown while a dictation runs on a local engine because its
// cloud provider's key disappeared.
namespace velmora::EngineFallbackNotice {

// "<provider> key missing — using <engine's short name> for this dictation."
QString localFallbackMessage(CloudProvider missingProvider, TranscriptionBackend engine);

} // namespace velmora::EngineFallbackNotice
