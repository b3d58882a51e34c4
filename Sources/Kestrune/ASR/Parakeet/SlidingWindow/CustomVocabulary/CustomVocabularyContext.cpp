/*
 * Loads a custom vocabulary from a JSON document or from a plain text file and pairs its terms
 * with thresholds. Both ways send texts and aliases through the sanitizer and drop terms that end
 * up empty; only the JSON way logs warnings and can set its own thresholds. A third way builds on
 * the text format: it loads the CTC models, then rebuilds each term with token ids from the same
 * variant's tokenizer. The resulting object offers only read access to its parts.
 */
#include "CustomVocabularyContext.h"

#include "ContextBiasingConstants.h"
#include "CtcTokenizer.h"
#include "CustomVocabularyConfig.h"
#include "Kestrune/Shared/Audio/PlatformError.h"
#include "Kestrune/Shared/JsonText.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/ParakeetVocabularyReader.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "VocabularyTermSanitizer.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace kestrune {
namespace {

// The text format has no place for a weight, so its terms share this one.
constexpr float simpleFormatWeight = 10.0f;

// Accepts LF, VT, FF and CR, and the Unicode next-line, line-separator and paragraph-separator
// marks. A CR LF pair counts as two breaks, with an empty piece between them that pieces() drops.
bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

// The non-empty pieces of `text` between the scalars `separates` accepts.
std::vector<std::string> pieces(std::string_view text, bool (*separates)(char32_t)) {
    std::vector<std::string> result;
    std::string current;
    for (const char32_t scalar : UnicodeText::scalars(text)) {
        if (separates(scalar)) {
            if (!current.empty()) {
                result.push_back(std::move(current));
            }
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // piece is gathered.
            current.clear();
        } else {
            current += UnicodeText::utf8(scalar);
        }
    }
    if (!current.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

bool isComma(char32_t scalar) {
    return scalar == U',';
}

// The aliases that are not empty once sanitised; nothing when none is left.
std::optional<std::vector<std::string>> cleanedAliases(const std::vector<std::string>& aliases) {
    std::vector<std::string> kept;
    for (const std::string& alias : aliases) {
        std::string sanitized = sanitizeVocabularyTerm(alias).sanitized;
        if (!sanitized.empty()) {
            kept.push_back(std::move(sanitized));
        }
    }
    // No aliases is stored as an absent value and not as an empty list, so toJson leaves the key
    // out.
    return kept.empty() ? std::nullopt : std::optional(std::move(kept));
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

// One line of the text format as a term; nothing for a blank line, a
// comment or a term that is empty once sanitised.
std::optional<CustomVocabularyTerm> simpleFormatTerm(std::string_view rawLine) {
    const std::string line = UnicodeText::trimmed(rawLine, UnicodeText::isWhitespaceOrNewline);
    // The line is trimmed already, so an indented '#' still starts a comment. A '#' further along
    // is part of the term.
    if (line.empty() || line.starts_with('#')) {
        return std::nullopt;
    }
    std::string term = line;
    std::vector<std::string> aliases;
    // Only the first colon divides the line; later ones stay in the aliases. "Foo Bar: foobar, ,
    // fu bar" gives the term "Foo Bar" with the aliases "foobar" and "fu bar".
    if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
        term = UnicodeText::trimmed(std::string_view(line).substr(0, colon), UnicodeText::isBlank);
        for (const std::string& alias : pieces(line.substr(colon + 1), isComma)) {
            std::string trimmedAlias = UnicodeText::trimmed(alias, UnicodeText::isBlank);
            // pieces() drops only pieces without any character, so the blank between two commas
            // gets this far and is dropped here.
            if (!trimmedAlias.empty()) {
                aliases.push_back(std::move(trimmedAlias));
            }
        }
    }
    std::string sanitized = sanitizeVocabularyTerm(term).sanitized;
    // Also catches a line such as ": alias", which has nothing before its colon.
    if (sanitized.empty()) {
        return std::nullopt;
    }
    return CustomVocabularyTerm(std::move(sanitized), simpleFormatWeight, cleanedAliases(aliases));
}

} // namespace

CustomVocabularyContext::CustomVocabularyContext(std::vector<CustomVocabularyTerm> terms,
                                                 float alpha, float minCtcScore,
                                                 float minSimilarity, float minCombinedConfidence,
                                                 int minTermLength)
    : terms_(std::move(terms))
    , alpha_(alpha)
    , minCtcScore_(minCtcScore)
    , minSimilarity_(minSimilarity)
    , minCombinedConfidence_(minCombinedConfidence)
    , minTermLength_(minTermLength) {}

CustomVocabularyContext
CustomVocabularyContext::withDefaults(std::vector<CustomVocabularyTerm> terms) {
    namespace defaults = ContextBiasingConstants;
    return CustomVocabularyContext(
        std::move(terms), defaults::defaultAlpha, defaults::defaultMinVocabCtcScore,
        defaults::defaultMinSimilarity, defaults::defaultMinCombinedConfidence,
        defaults::defaultMinTermLength);
}

CustomVocabularyContext CustomVocabularyContext::load(const std::filesystem::path& file) {
    namespace defaults = ContextBiasingConstants;
    const AppLogger logger{std::string(LoggerCategories::customVocabulary)};
    const std::string bytes = ParakeetVocabularyReader::readFile(file);
    const CustomVocabularyConfig config = CustomVocabularyConfig::fromJson(JsonText::parse(bytes));

    std::vector<CustomVocabularyTerm> terms;
    for (const CustomVocabularyTerm& term : config.terms) {
        SanitizedVocabularyTerm sanitized = sanitizeVocabularyTerm(term.text());
        if (!sanitized.warnings.empty()) {
            // Warnings quote the text as it stood in the file, so that the entry can be found
            // there.
            logger.warning("Term '" + term.text() + "': " + joined(sanitized.warnings));
        }
        if (sanitized.sanitized.empty()) {
            logger.warning("Term '" + term.text() + "' is empty after sanitization, skipping");
            continue;
        }
        // Weight and both id lists are carried over as they were read; ids are not recomputed
        // here, even if sanitising changed the text.
        terms.emplace_back(std::move(sanitized.sanitized), term.weight(),
                           cleanedAliases(term.aliases().value_or(std::vector<std::string>{})),
                           term.tokenIds(), term.ctcTokenIds());
    }
    // Each threshold falls back by itself. A 0 in the document is a present value and is kept.
    return CustomVocabularyContext(
        std::move(terms), config.alpha.value_or(defaults::defaultAlpha),
        config.minCtcScore.value_or(defaults::defaultMinVocabCtcScore),
        config.minSimilarity.value_or(defaults::defaultMinSimilarity),
        config.minCombinedConfidence.value_or(defaults::defaultMinCombinedConfidence),
        config.minTermLength.value_or(defaults::defaultMinTermLength));
}

CustomVocabularyContext
CustomVocabularyContext::loadFromSimpleFormat(const std::filesystem::path& file) {
    const std::string text = ParakeetVocabularyReader::readFile(file);
    // Repairing the text changes it only if it held malformed bytes, so any difference means the
    // file is not UTF-8.
    if (UnicodeText::wellFormedUtf8(text) != text) {
        throw PlatformError::notUtf8Text(file);
    }
    std::vector<CustomVocabularyTerm> terms;
    for (const std::string& line : pieces(text, isLineBreak)) {
        if (std::optional<CustomVocabularyTerm> term = simpleFormatTerm(line)) {
            terms.push_back(std::move(*term));
        }
    }
    return withDefaults(std::move(terms));
}

CustomVocabularyContext::WithCtcModels
CustomVocabularyContext::loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant) {
    // The models come first, so an unreadable vocabulary path is reported only after any download
    // has finished.
    CtcModels models = CtcModels::downloadAndLoad(std::nullopt, ctcVariant);
    const CustomVocabularyContext vocabulary = loadFromSimpleFormat(std::filesystem::path(path));
    // The tokenizer must come from the same variant as the models, since token ids have meaning
    // only within one model's vocabulary.
    const std::shared_ptr<const CtcTokenizer> tokenizer =
        CtcTokenizer::load(CtcModels::defaultCacheDirectory(ctcVariant));
    std::vector<CustomVocabularyTerm> terms;
    for (const CustomVocabularyTerm& term : vocabulary.terms()) {
        std::vector<std::int64_t> ids = tokenizer->encode(term.text());
        if (!ids.empty()) {
            // The ids go into ctcTokenIds, and tokenIds stays absent. Terms offer no way to be
            // altered, so a new one is built from the old one's parts.
            terms.emplace_back(term.text(), term.weight(), term.aliases(), std::nullopt,
                               std::move(ids));
        }
    }
    // The text format uses the default thresholds as well, so rebuilding with the defaults loses
    // nothing.
    return WithCtcModels{withDefaults(std::move(terms)), std::move(models)};
}

} // namespace kestrune
