/*
 * Splits text into vocabulary pieces and returns their ids. The constructor parses the model and
 * builds a map from composed text to id, along with the longest span worth searching. Encoding
 * marks the word boundaries, then runs a best-score search over the scalars, and turns to a
 * scalar-by-scalar lookup when no sequence of pieces covers the whole text. Both paths look pieces
 * up through the same function, which composes a candidate only when it could matter.
 */
#include "SentencePieceTokenizer.h"

#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kestrune {

namespace {

// Every text made only of scalars below this is already in Normalization
// Form C: the first scalar that can decompose or combine is U+0300.
constexpr char32_t firstScalarAffectedByComposition = 0x300;

// Negative infinity marks a position that no sequence of pieces has reached.
bool isReachable(float total) {
    return !std::isnan(total) && total != -std::numeric_limits<float>::infinity();
}

bool containsNonAscii(std::string_view text) {
    return std::ranges::any_of(text, [](char byte) { return (byte & 0x80) != 0; });
}

} // namespace

SentencePieceTokenizer::SentencePieceTokenizer(std::span<const std::uint8_t> modelData)
    : pieces_(SentencePieceProto::parse(modelData)) {
    for (std::size_t id = 0; id < pieces_.size(); ++id) {
        const std::string& text = pieces_[id].piece;
        const auto scalarCount = static_cast<std::int64_t>(UnicodeText::scalars(text).size());
        // This is the length of the texts as stored, while searchLength_ also allows for
        // decomposed spellings. A piece "é" of one scalar counts 1 here but 2 there, so that "e"
        // followed by a combining acute is still tried as one candidate.
        maxPieceLength_ = std::max(maxPieceLength_, scalarCount);
        std::size_t longestEquivalent = static_cast<std::size_t>(scalarCount);
        if (containsNonAscii(text)) {
            // Decomposition never shortens a text, so no spelling of the
            // piece has more scalars than its full decomposition.
            longestEquivalent = std::max(
                longestEquivalent, UnicodeText::scalars(UnicodeText::normalizedNFKD(text)).size());
            pieceToId_.insert_or_assign(UnicodeText::normalizedNFC(text),
                                        static_cast<std::int64_t>(id));
        } else {
            pieceToId_.insert_or_assign(text, static_cast<std::int64_t>(id));
        }
        searchLength_ = std::max(searchLength_, longestEquivalent);
    }
}

std::vector<std::int64_t> SentencePieceTokenizer::encode(std::string_view text) const {
    if (text.empty()) {
        return {};
    }
    // The leading mark makes the first word look like the later ones: "a b" becomes "▁a▁b".
    std::u32string marked(1, ASRConstants::sentencePieceWordBoundaryScalar);
    for (const char32_t scalar : UnicodeText::scalars(text)) {
        marked.push_back(scalar == U' ' ? ASRConstants::sentencePieceWordBoundaryScalar : scalar);
    }
    return viterbiDecode(marked);
}

// Returns a pointer into the map, or null when no piece matches. It stays valid because the map
// does not change after construction. Candidates that need no composition are looked up without
// building a string.
const std::int64_t* SentencePieceTokenizer::find(std::string_view candidate,
                                                 bool mayNeedComposition) const {
    const auto found = mayNeedComposition ? pieceToId_.find(UnicodeText::normalizedNFC(candidate))
                                          : pieceToId_.find(candidate);
    return found == pieceToId_.end() ? nullptr : &found->second;
}

std::vector<std::int64_t>
SentencePieceTokenizer::viterbiDecode(const std::u32string& scalars) const {
    const std::size_t count = scalars.size();
    if (count == 0) {
        return {};
    }
    // The text as UTF-8, with the byte offset where each scalar starts, so
    // every candidate is a view into it.
    std::string utf8;
    std::vector<std::size_t> starts;
    starts.reserve(count + 1);
    for (const char32_t scalar : scalars) {
        starts.push_back(utf8.size());
        utf8 += UnicodeText::utf8(scalar);
    }
    // The extra entry closes the last scalar, so starts[end] exists for end == count. For "▁a" the
    // offsets are 0, 3 and 4.
    starts.push_back(utf8.size());

    struct Step {
        std::int64_t id = 0;
        std::size_t start = 0;
    };
    // best[i] is the highest score of any split of the first i scalars, and back[i] holds the last
    // piece of that split and where it starts. With "a" and "b" at -1 and "ab" at -1.5, the
    // scalars "ab" reach best[2] = -1.5 through the single piece, and the later total of -2 does
    // not replace it.
    std::vector<float> best(count + 1, -std::numeric_limits<float>::infinity());
    std::vector<Step> back(count + 1);
    best[0] = 0.0f;
    // Going left to right makes best[start] final before it is extended, since each piece ends
    // after it starts.
    for (std::size_t start = 0; start < count; ++start) {
        if (!isReachable(best[start])) {
            continue;
        }
        bool mayNeedComposition = false;
        const std::size_t longest = std::min(searchLength_, count - start);
        for (std::size_t length = 1; length <= longest; ++length) {
            const std::size_t end = start + length;
            // Stays set once true, because longer candidates from the same start still contain
            // that scalar.
            mayNeedComposition =
                mayNeedComposition || scalars[end - 1] >= firstScalarAffectedByComposition;
            const std::string_view candidate =
                std::string_view(utf8).substr(starts[start], starts[end] - starts[start]);
            const std::int64_t* id = find(candidate, mayNeedComposition);
            if (id == nullptr) {
                continue;
            }
            const float total = pieces_[static_cast<std::size_t>(*id)].score + best[start];
            // The strict comparison keeps the first split found on a tie, which is the one with
            // the longer last piece. A NaN total fails it and is not stored.
            if (best[end] < total) {
                best[end] = total;
                back[end] = {*id, start};
            }
        }
    }
    if (!isReachable(best[count])) {
        return fallbackEncode(scalars);
    }
    std::vector<std::int64_t> ids;
    // Walks back from the end of the text. Each start lies before its position, so the walk
    // reaches 0, and the ids come out last first.
    for (std::size_t position = count; position > 0; position = back[position].start) {
        ids.push_back(back[position].id);
    }
    std::ranges::reverse(ids);
    return ids;
}

std::vector<std::int64_t>
SentencePieceTokenizer::fallbackEncode(const std::u32string& scalars) const {
    std::vector<std::int64_t> ids;
    for (const char32_t scalar : scalars) {
        if (const std::int64_t* id =
                find(UnicodeText::utf8(scalar), scalar >= firstScalarAffectedByComposition)) {
            ids.push_back(*id);
        }
    }
    return ids;
}

} // namespace kestrune
