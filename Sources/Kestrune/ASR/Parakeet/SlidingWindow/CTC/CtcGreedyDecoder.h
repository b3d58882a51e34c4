#pragma once

#include "CtcFrames.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The collapsed ids (repeats merged, blanks dropped) of the first
// `frameLimit` frames of a [1, F, V] multi-array, or of all F when fewer.
// The best id of a frame is the first of its highest scores, read in place
// from float32 rows and one by one otherwise; a frame without a number
// gives the id 0. The array must have rank 3.
std::vector<std::int64_t> ctcGreedyIds(const ml::MLMultiArray& logits, std::int64_t blankId,
                                       std::int64_t frameLimit);

} // namespace kestrune
