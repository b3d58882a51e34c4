/*
 * Strips the tags by copying the stretches between them: "a<|en|>b" copies "a", moves the cursor
 * to byte 7, then copies "b".
 */
#include "SenseVoiceText.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <optional>

namespace kestrune {

std::string SenseVoiceText::withoutTags(std::string_view text) {
    static const UnicodeText::Regex tag(R"(<\|[^|]*\|>)");
    std::string result;
    std::size_t cursor = 0;
    for (const UnicodeText::RegexMatch& match : tag.allMatches(text)) {
        const std::optional<UnicodeText::Utf8Range> range =
            UnicodeText::utf8Range(text, match.groups.at(0)->range);
        // A match without a byte range leaves the cursor where it was, so its text is kept.
        if (!range) {
            continue;
        }
        result.append(text, cursor, range->offset - cursor);
        cursor = range->offset + range->length;
    }
    result.append(text, cursor);
    return UnicodeText::trimmed(result, &UnicodeText::isBlank);
}

} // namespace kestrune
