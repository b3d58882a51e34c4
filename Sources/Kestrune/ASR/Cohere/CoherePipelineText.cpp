// Joining the token streams of overlapping windows and turning tokens into
// text.

#include "CoherePipeline.h"
#include "Kestrune/Shared/Text/SentencePieceText.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <charconv>

namespace kestrune {
namespace {

constexpr std::string_view controlPrefix = "<|";
// Ids 0 to 4 are dropped by number alone, before the vocabulary is asked.
constexpr std::int32_t firstTextToken = 5;

} // namespace

// Finds the longest common run by dynamic programming over two rows, in time proportional to tail
// × head. For prefix 7 8 9 10, suffix 5 8 9 10 11 and minMatch 3, the run 8 9 10 ends at headEnd
// 4, so only 11 is appended.
std::vector<std::int32_t> CoherePipeline::mergeTokenStreams(std::span<const std::int32_t> prefix,
                                                            std::span<const std::int32_t> suffix,
                                                            int windowTokens, int minMatch) {
    std::vector<std::int32_t> merged(prefix.begin(), prefix.end());
    if (prefix.empty() || suffix.empty()) {
        merged.insert(merged.end(), suffix.begin(), suffix.end());
        return merged;
    }
    const std::size_t window = std::size_t(std::max(windowTokens, 0));
    const std::span<const std::int32_t> tail = prefix.last(std::min(window, prefix.size()));
    const std::span<const std::int32_t> head = suffix.first(std::min(window, suffix.size()));
    std::size_t bestLength = 0;
    std::size_t headEnd = 0;
    // Run lengths ending at the previous tail position, one per head position.
    std::vector<std::size_t> previous(head.size() + 1, 0);
    // Entry 0 is never written and stays 0, so a match at the first head position starts a run of
    // length 1.
    std::vector<std::size_t> current(head.size() + 1, 0);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        for (std::size_t j = 0; j < head.size(); ++j) {
            current[j + 1] = tail[i] == head[j] ? previous[j] + 1 : 0;
            // The strict comparison keeps the run found first when a later one is equally long.
            if (current[j + 1] > bestLength) {
                bestLength = current[j + 1];
                headEnd = j + 1;
            }
        }
        // The old row needs no clearing, because the next pass overwrites all its entries from 1
        // on.
        std::swap(previous, current);
    }
    // Without a long enough run nothing is skipped and the suffix is appended whole.
    const std::size_t skipped = minMatch <= int(bestLength) ? headEnd : 0;
    merged.insert(merged.end(), suffix.begin() + std::ptrdiff_t(skipped), suffix.end());
    return merged;
}

// Accepts exactly the form "<0x41>", which gives 65. Parsing stops at the first character that is
// not a hex digit, so the check on end is what rejects "<0x4G>".
std::optional<std::uint8_t> CoherePipeline::parseByteFallback(std::string_view piece) {
    if (piece.size() != 6 || !piece.starts_with("<0x") || !piece.ends_with(">")) {
        return std::nullopt;
    }
    const std::string_view digits = piece.substr(3, 2);
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 0xFF) {
        return std::nullopt;
    }
    return std::uint8_t(value);
}

std::string CoherePipeline::convertTokensToText(std::span<const std::int32_t> tokens,
                                                const Vocabulary& vocabulary) {
    std::string text;
    // Collects consecutive byte pieces, since one character may span several tokens: "<0xC3>" and
    // "<0xA9>" only form "é" together. Skipped tokens do not flush it, so bytes on either side of
    // one are still joined.
    std::string bytes;
    const auto flush = [&] {
        text += UnicodeText::wellFormedUtf8(bytes);
        bytes.clear();
    };
    for (const std::int32_t token : tokens) {
        if (token < firstTextToken) {
            continue;
        }
        const auto entry = vocabulary.find(token);
        if (entry == vocabulary.end() || entry->second.empty() ||
            entry->second.starts_with(controlPrefix)) {
            continue;
        }
        if (const std::optional<std::uint8_t> byte = parseByteFallback(entry->second)) {
            bytes.push_back(char(*byte));
            continue;
        }
        // Pending bytes come before this piece in the token order, so they must be written first.
        flush();
        text += entry->second;
    }
    // Writes out bytes that end the stream with no ordinary piece after them.
    flush();
    // Runs before trimming, so that the space made from a leading word boundary mark is trimmed as
    // well.
    text = SentencePieceText::withWordBoundariesAsSpaces(text);
    return UnicodeText::trimmed(text, UnicodeText::isBlank);
}

} // namespace kestrune
