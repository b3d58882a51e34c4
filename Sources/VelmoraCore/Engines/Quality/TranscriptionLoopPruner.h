#pragma once

#include "VelmoraCore/Engines/Quality/TranscriptionLoopPruningResult.h"

#include <QString>

// Removes back-to-back repetitions that a looping speech decoder emits,
// keeping one copy of each repeated phrase. Phrases are compared in their
// normalised form (letters, marks and digits, lower-cased), so punctuation
// and case do not hide a loop; a phrase made only of common function words is
// never treated as a loop.
namespace velmora::TranscriptionLoopPruner {

// Pure; safe from any thread. Once anything is removed, the text is rebuilt
// from its tokens, so every run of white space becomes a single space.
TranscriptionLoopPruningResult prune(const QString& text);

} // namespace velmora::TranscriptionLoopPruner
