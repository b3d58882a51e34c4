#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The fixed 177-symbol table of the StyleTTS2 text encoder, and phoneme text
// turned into its token ids. A symbol is one user-perceived character;
// characters are compared under canonical equivalence (in NFC). The table is
// built once, on first use, and read-only afterwards.
namespace kestrune::StyleTTS2TextCleaner {

// "$", id 0.
inline constexpr std::string_view padSymbol = "$";
// Ids 1 to 16, ending with a plain space.
std::string_view punctuation();
// Ids 17 to 68.
inline constexpr std::string_view letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// 108 characters, ids 69 to 176.
std::string_view ipaLetters();

// The pad, then the characters of punctuation, letters and ipaLetters.
const std::vector<std::string>& symbols();
// Each symbol's NFC form to its position in symbols().
const std::unordered_map<std::string, std::int32_t>& dictionary();
inline constexpr std::int32_t vocabularySize = 177;

// The ids of the characters of `text` found in the table, in order, after
// the pad id when `prependPad` is true; other characters are dropped.
std::vector<std::int32_t> encode(std::string_view text, bool prependPad);

} // namespace kestrune::StyleTTS2TextCleaner
