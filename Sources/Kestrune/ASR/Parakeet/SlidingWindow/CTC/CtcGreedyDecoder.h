#pragma once

#include "CtcFrames.h"
#include "Kestrune/ASR/Parakeet/ParakeetVocabulary.h"
#include "Kestrune/ML/MLMultiArray.h"

#include <cstdint>
#include <string>

namespace kestrune {

// The text of the best id of every frame (the first on ties), with repeats
// collapsed and blanks dropped: a blank between two equal ids keeps both.
// An empty frame counts as a repeat of the frame before it.
std::string ctcGreedyDecode(const CtcFrames& logProbs, const ParakeetVocabulary& vocabulary,
                            std::int64_t blankId);

// The same over a [1, T, V] multi-array. A frame whose values are all
// negative infinity, and every frame when V is 0, gives the id 0.
std::string ctcGreedyDecode(const ml::MLMultiArray& logProbs, const ParakeetVocabulary& vocabulary,
                            std::int64_t blankId);

} // namespace kestrune
