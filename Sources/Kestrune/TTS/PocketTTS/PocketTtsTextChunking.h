#pragma once

#include "PocketTtsConstants.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsTextChunk.h"
#include "SentencePieceTokenizer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Cutting input text into chunks of at most a budget of tokenizer tokens,
// preferring sentence ends, then clause separators, then word boundaries. A
// text fits when the tokenizer gives it at most `maxTokens` ids.
namespace kestrune::PocketTtsSynthesizer {

// The chunks of the whole text in reading order; never empty. Whole
// sentences are packed together up to the budget, and the pieces of a
// sentence that had to be cut are packed among themselves only.
std::vector<TextChunk>
chunkTextWithMetadata(std::string_view text, const SentencePieceTokenizer& tokenizer,
                      std::int64_t maxTokens = PocketTtsConstants::maxTokensPerChunk,
                      PocketTtsLanguage language = PocketTtsLanguage::english);

// Sentences ending at ".", "!" or "?"; a period after an abbreviation of
// the language, after a single capital initial or before a digit does not
// end one.
std::vector<std::string> splitSentences(std::string_view text, PocketTtsLanguage language);

// Clauses ending at ",", ";" or ":", each keeping its separator; a comma
// between two digits (1,000) does not split.
std::vector<std::string> splitAtClauseBoundaries(std::string_view text);

// Words packed greedily up to the budget; a word alone over the budget
// stays whole. A last part of one word takes the previous part's last word.
std::vector<std::string> splitAtWordBoundaries(std::string_view text,
                                               const SentencePieceTokenizer& tokenizer,
                                               std::int64_t maxTokens);

// A sentence over the budget, cut at clauses packed up to the budget and,
// for a clause over it, at words.
std::vector<std::string> splitOversizedSentence(std::string_view sentence,
                                                const SentencePieceTokenizer& tokenizer,
                                                std::int64_t maxTokens);

} // namespace kestrune::PocketTtsSynthesizer
