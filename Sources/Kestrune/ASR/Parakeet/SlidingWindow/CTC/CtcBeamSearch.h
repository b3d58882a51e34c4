#pragma once

#include "ARPALanguageModel.h"
#include "CtcFrames.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Text/ParakeetVocabulary.h"

#include <cstdint>
#include <string>

namespace kestrune {

// The text of the best hypothesis of a CTC prefix beam search. Each frame
// tries the `tokenCandidates` most likely ids (ties: the lower id first)
// besides the blank, and keeps the `beamWidth` best hypotheses. With a
// language model, every finished word (at the next word's first piece and
// at the end) adds lmWeight × its bigram score plus wordBonus; without one,
// both have no effect. Every frame is read as wide as the first: entries a
// shorter frame lacks count as negative infinity. No frames, an empty first
// frame, a width of 0 or no candidates give "".
std::string ctcBeamSearch(const CtcFrames& logProbs, const ParakeetVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight,
                          float wordBonus, std::int64_t blankId, int tokenCandidates);

// The same over a [1, T, V] multi-array.
std::string ctcBeamSearch(const ml::MLMultiArray& logProbs, const ParakeetVocabulary& vocabulary,
                          const ARPALanguageModel* lm, int beamWidth, float lmWeight,
                          float wordBonus, std::int64_t blankId, int tokenCandidates);

} // namespace kestrune
