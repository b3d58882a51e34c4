#pragma once

#include "VelmoraCore/Enhancement/Modes/AppContextProfile.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Text/Insertion/AIContext.h"

#include <optional>

// Picks the Smart mode's style from the frontmost application. The
// application's name, identifier and window title are lower-cased and searched
// for fixed fragments ("xcode", ".py", "mail", "slack", ...) with a plain
// substring test; technical fragments win over professional ones, which win
// over casual ones, whichever field matched.
namespace velmora::AppContextProfileResolver {

// None when isEnabled is false, when mode is not the built-in Smart mode, or
// when no fragment matches.
std::optional<AppContextProfile> resolve(const TranscriptionMode& mode, const AIContext& context,
                                         bool isEnabled);

} // namespace velmora::AppContextProfileResolver
