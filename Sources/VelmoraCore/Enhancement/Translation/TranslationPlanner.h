#pragma once

#include "VelmoraCore/Enhancement/Translation/TranslationRequest.h"
#include "VelmoraCore/Enhancement/Translation/TranslationStrategy.h"

// Decides how a transcript is translated. Language codes are compared after
// trimming and lower-casing; an empty or "auto" target means English. No
// translation when it is off or the transcript is already in the target
// language; the local Whisper engine's own translation when it transcribed and
// the target is English; otherwise a language model: only the local server in
// local-only mode, else the preferred provider when available, else the first
// available provider in declaration order.
namespace velmora::TranslationPlanner {

// Throws TranslationPlannerError::providerUnavailable, naming the normalised
// target, when a language model is needed and none may be used.
TranslationStrategy plan(const TranslationRequest& request);

} // namespace velmora::TranslationPlanner
