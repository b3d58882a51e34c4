#pragma once

#include <QString>

// Decides whether a language model's rewrite is still the transcript, cleaned
// up, rather than something else (an answer, a summary, an invention); the
// caller keeps the transcript when it is not. Words are the pieces between
// white space; the rewrite must keep the word count within half to double of
// the transcript's, and after lower-casing and trimming punctuation from each
// word, the word-level edit distance over the larger count must stay at most
// maxNormalizedWordEditDistance.
namespace velmora::EnhancementOutputGuard {

inline constexpr double minimumLengthRatio = 0.5;
inline constexpr double maximumLengthRatio = 2.0;
inline constexpr double maxNormalizedWordEditDistance = 0.6;

// Any rewrite of a transcript without words is acceptable; a rewrite without
// words of one with words is not.
bool isAcceptable(const QString& enhanced, const QString& original);

} // namespace velmora::EnhancementOutputGuard
