/*
 * Finds phoneme, sub and say-as tags with regular expressions rather than an XML parser. parse
 * runs collect once per tag kind, pairing a pattern with the builder that turns the matched
 * attribute text and content into a typed tag, or into nothing when the required attribute is
 * absent. The three result sets share one vector, which is sorted at the end because each pass
 * only knows the order within its own kind.
 */
#include "SSMLTagParser.h"

#include <algorithm>
#include <string>

namespace kestrune::SSMLTagParser {

namespace {

using UnicodeText::Regex;

constexpr Regex::Options caseInsensitive{.caseInsensitive = true};

// The function-local static compiles the regex once, on the first call, and the language makes
// that initialisation thread-safe. Group 1 is the attribute text and group 2 the content, the
// numbering collect relies on.
const Regex& phonemePattern() {
    static const Regex pattern(R"(<phoneme\s+([^>]+)>([^<]*)</phoneme>)", caseInsensitive);
    return pattern;
}

const Regex& subPattern() {
    static const Regex pattern(R"(<sub\s+([^>]+)>([^<]*)</sub>)", caseInsensitive);
    return pattern;
}

const Regex& sayAsPattern() {
    static const Regex pattern(R"(<say-as\s+([^>]+)>([^<]*)</say-as>)", caseInsensitive);
    return pattern;
}

// The value of attribute `name` in a tag's attribute text, in either kind of
// quotes; the first one written wins.
std::optional<std::string> attribute(std::string_view attributes, std::string_view name) {
    // The name goes into the pattern unescaped, so it must hold no regex metacharacters; the
    // hyphen in "interpret-as" is literal here. The leading \b keeps "alias" from matching inside
    // a word such as "xalias".
    const Regex pattern(R"(\b)" + std::string(name) + R"(\s*=\s*["']([^"']*)["'])",
                        caseInsensitive);
    const std::optional<UnicodeText::RegexMatch> match = pattern.firstMatch(attributes);
    return match ? match->text(1) : std::nullopt;
}

std::optional<SSMLParsedTag::TagType> phonemeTag(const std::string& attributes,
                                                 std::string content) {
    std::optional<std::string> ph = attribute(attributes, "ph");
    if (!ph) {
        return std::nullopt;
    }
    // A missing alphabet attribute is read as "ipa", while a missing ph has already rejected the
    // tag.
    return SSMLParsedTag::Phoneme{attribute(attributes, "alphabet").value_or("ipa"), std::move(*ph),
                                  std::move(content)};
}

std::optional<SSMLParsedTag::TagType> subTag(const std::string& attributes, std::string content) {
    std::optional<std::string> alias = attribute(attributes, "alias");
    if (!alias) {
        return std::nullopt;
    }
    return SSMLParsedTag::Sub{std::move(*alias), std::move(content)};
}

std::optional<SSMLParsedTag::TagType> sayAsTag(const std::string& attributes, std::string content) {
    std::optional<std::string> interpretAs = attribute(attributes, "interpret-as");
    if (!interpretAs) {
        return std::nullopt;
    }
    return SSMLParsedTag::SayAs{std::move(*interpretAs), attribute(attributes, "format"),
                                std::move(content)};
}

using TagBuilder = std::optional<SSMLParsedTag::TagType> (*)(const std::string&, std::string);

void collect(std::string_view text, const Regex& pattern, TagBuilder build,
             std::vector<SSMLParsedTag>& tags) {
    for (const UnicodeText::RegexMatch& match : pattern.allMatches(text)) {
        // Group 0 is the whole tag, markup included. Its range is converted to UTF-8 positions in
        // `text`, and a match whose range cannot be converted is skipped.
        const std::optional<UnicodeText::Utf8Range> range =
            UnicodeText::utf8Range(text, match.groups.at(0)->range);
        if (!range) {
            continue;
        }
        std::optional<SSMLParsedTag::TagType> type =
            build(match.text(1).value_or(""), match.text(2).value_or(""));
        // An empty result from the builder means the required attribute was missing, so the markup
        // is not reported as a tag.
        if (type) {
            tags.push_back(SSMLParsedTag{std::move(*type), *range});
        }
    }
}

} // namespace

std::vector<SSMLParsedTag> parse(std::string_view text) {
    std::vector<SSMLParsedTag> tags;
    collect(text, phonemePattern(), phonemeTag, tags);
    collect(text, subPattern(), subTag, tags);
    collect(text, sayAsPattern(), sayAsTag, tags);
    // With the greatest offset first, a caller can replace the tags in this order and the offsets
    // of those still to come stay valid.
    std::ranges::stable_sort(tags, [](const SSMLParsedTag& first, const SSMLParsedTag& second) {
        return first.range.offset > second.range.offset;
    });
    return tags;
}

} // namespace kestrune::SSMLTagParser
