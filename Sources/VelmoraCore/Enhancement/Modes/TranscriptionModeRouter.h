#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRoute.h"

// Chooses the path of a finished transcript from its mode's identifier: the
// built-in Agent and Command modes go to their own paths whatever their
// switches say, every other mode (a custom copy of Command too) takes the
// standard path with its own rewrite and paste switches.
namespace velmora::TranscriptionModeRouter {

TranscriptionModeRoute route(const TranscriptionMode& mode);

} // namespace velmora::TranscriptionModeRouter
