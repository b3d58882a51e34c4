/*
 * Joins the pieces first and cleans up the text once at the end.
 */
#include "CtcTokenText.h"

#include "Kestrune/Shared/Text/SentencePieceText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

namespace kestrune {

std::string decodeCtcTokenIds(std::span<const std::int64_t> tokenIds,
                              const ParakeetVocabulary& vocabulary) {
    std::string joined;
    for (const std::int64_t id : tokenIds) {
        if (const auto piece = vocabulary.find(id); piece != vocabulary.end()) {
            joined += piece->second;
        }
    }
    // Marks become spaces before trimming, so the one that opens the first word goes too:
    // "▁the▁cat" gives "the cat".
    return UnicodeText::trimmed(SentencePieceText::withWordBoundariesAsSpaces(joined),
                                &UnicodeText::isBlank);
}

} // namespace kestrune
