#pragma once

#include <string>
#include <string_view>
#include <vector>

// The package's Unicode work, done by ICU. Texts are UTF-8; an ill-formed
// sequence reads as U+FFFD REPLACEMENT CHARACTER.
namespace kestrune::UnicodeText {

// The Unicode scalars of `text`, in order.
std::u32string scalars(std::string_view text);

// The user-perceived characters (extended grapheme clusters) of `text`, each
// as its own UTF-8 text.
std::vector<std::string> graphemeClusters(std::string_view text);

// `text` in Normalization Form C.
std::string normalizedNFC(std::string_view text);

} // namespace kestrune::UnicodeText
