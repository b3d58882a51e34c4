/*
 * Picks out of a mode the few facts the status texts use; the values are given by position, in
 * member order.
 */
#include "ActiveModeDescription.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"

namespace velmora {

ActiveModeDescription ActiveModeDescription::from(const TranscriptionMode& mode) {
    return {mode.id == BuiltInModes::smart().id, mode.name, mode.aiEnabled, mode.promptHints};
}

} // namespace velmora
