/*
 * Picks a route by comparing the mode's id with Agent and then Command; only when neither matches
 * do aiEnabled and autoPaste count.
 */
#include "TranscriptionModeRouter.h"

#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"

namespace velmora::TranscriptionModeRouter {

TranscriptionModeRoute route(const TranscriptionMode& mode) {
    if (mode.id == BuiltInModes::agent().id) {
        return TranscriptionModeRoute::agent();
    }
    if (mode.id == BuiltInModes::command().id) {
        return TranscriptionModeRoute::command();
    }
    return TranscriptionModeRoute::standard(mode.aiEnabled, mode.autoPaste);
}

} // namespace velmora::TranscriptionModeRouter
