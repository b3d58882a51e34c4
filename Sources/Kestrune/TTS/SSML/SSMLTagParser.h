#pragma once

#include "Kestrune/TTS/SSML/SSMLParsedTag.h"

#include <string_view>
#include <vector>

namespace kestrune::SSMLTagParser {

// The phoneme, sub and say-as tags of `text`, matched textually and without
// regard to letter case, last in the text first. A tag without its required
// attribute (ph, alias, interpret-as) is not a tag; tags do not nest, so of
// nested markup only the innermost tag matches. Safe on any thread.
std::vector<SSMLParsedTag> parse(std::string_view text);

} // namespace kestrune::SSMLTagParser
