#include "ActiveModeDescription.h"

#include "VelmoraCore/Models/BuiltInModes.h"
#include "VelmoraCore/Models/TranscriptionMode.h"

namespace velmora {

ActiveModeDescription ActiveModeDescription::from(const TranscriptionMode& mode) {
    return {mode.id == BuiltInModes::smart().id, mode.name, mode.aiEnabled, mode.promptHints};
}

} // namespace velmora
