/*
 * Builds the three kinds of route; agent and command set both switches to false, so two routes of
 * either kind compare equal.
 */
#include "TranscriptionModeRoute.h"

namespace velmora {

TranscriptionModeRoute TranscriptionModeRoute::standard(bool shouldEnhance, bool autoPaste) {
    return {Kind::standard, shouldEnhance, autoPaste};
}

TranscriptionModeRoute TranscriptionModeRoute::agent() {
    return {Kind::agent, false, false};
}

TranscriptionModeRoute TranscriptionModeRoute::command() {
    return {Kind::command, false, false};
}

} // namespace velmora
