/*
 * Normalizes text through nemo functions looked up by name in the running process, and returns the
 * text without native changes when they are not there. The constructor settles once which
 * functions exist, and the methods test those pointers before each call. Sentences first pass
 * through filterAmbiguousWords(), then go to the most specific function found. Returned native
 * strings go through takeNativeText(), which copies and frees them.
 */
#include "TextNormalizer.h"

#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "Kestrune/Shared/Text/UnicodeText.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <vector>

namespace kestrune {
namespace {

// Words that read as punctuation as well as words; the spaces around them
// are made single before the library sees a sentence holding one.
constexpr std::array<std::string_view, 9> ambiguousWords{
    "period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent"};

template <typename Function>
Function lookUp(void* process, const char* name) {
    // Null when the process has no such symbol. The type is not checked, so Function must match
    // the library's real signature.
    return reinterpret_cast<Function>(dlsym(process, name));
}

} // namespace

TextNormalizer::TextNormalizer()
    : logger_(std::string(LoggerCategories::textNormalizerSubsystem),
              std::string(LoggerCategories::textNormalizer)) {
    // The process's own namespace stays open for the life of the process.
    void* process = dlopen(nullptr, RTLD_NOW);
    if (process == nullptr) {
        return;
    }
    const auto normalize = lookUp<NormalizeFunction>(process, "nemo_normalize");
    const auto freeString = lookUp<FreeStringFunction>(process, "nemo_free_string");
    const auto version = lookUp<VersionFunction>(process, "nemo_version");
    // All three are checked before any is stored, so a partial set leaves every pointer unset and
    // isNativeAvailable_ false.
    if (normalize == nullptr || freeString == nullptr || version == nullptr) {
        return;
    }
    nemoNormalize_ = normalize;
    nemoFreeString_ = freeString;
    nemoVersion_ = version;
    // The remaining functions are optional: each may be null, and its callers test for that.
    nemoNormalizeSentence_ = lookUp<NormalizeFunction>(process, "nemo_normalize_sentence");
    nemoNormalizeSentenceMaxSpan_ =
        lookUp<NormalizeWithMaxSpanFunction>(process, "nemo_normalize_sentence_with_max_span");
    nemoAddRule_ = lookUp<AddRuleFunction>(process, "nemo_add_rule");
    nemoRemoveRule_ = lookUp<RemoveRuleFunction>(process, "nemo_remove_rule");
    nemoClearRules_ = lookUp<ClearRulesFunction>(process, "nemo_clear_rules");
    nemoRuleCount_ = lookUp<RuleCountFunction>(process, "nemo_rule_count");
    isNativeAvailable_ = true;
}

const TextNormalizer& TextNormalizer::shared() {
    // Set up once, at the first call, even when several threads arrive together.
    static const TextNormalizer normalizer;
    return normalizer;
}

std::string TextNormalizer::takeNativeText(char* text, std::string_view fallback) const {
    if (text == nullptr) {
        return std::string(fallback);
    }
    // The copy has to be made before the library frees its string, and the freeing belongs to the
    // library because it allocated the memory.
    std::string copy = UnicodeText::wellFormedUtf8(text);
    nemoFreeString_(text);
    return copy;
}

std::string TextNormalizer::normalize(std::string_view text) const {
    if (!isNativeAvailable_ || nemoNormalize_ == nullptr || nemoFreeString_ == nullptr) {
        return std::string(text);
    }
    // A string_view need not end in a zero byte, which the C function relies on.
    const std::string input(text);
    return takeNativeText(nemoNormalize_(input.c_str()), text);
}

std::string TextNormalizer::normalizeSentence(std::string_view text) const {
    if (!isNativeAvailable_) {
        return std::string(text);
    }
    const std::string filtered = filterAmbiguousWords(text);
    if (nemoNormalizeSentence_ != nullptr && nemoFreeString_ != nullptr) {
        // The fallback is the filtered text, so runs of spaces may be reduced even when the
        // library returns null.
        return takeNativeText(nemoNormalizeSentence_(filtered.c_str()), filtered);
    }
    if (nemoNormalize_ != nullptr && nemoFreeString_ != nullptr) {
        return takeNativeText(nemoNormalize_(filtered.c_str()), filtered);
    }
    return filtered;
}

std::string TextNormalizer::normalizeSentence(std::string_view text,
                                              std::uint32_t maxSpanTokens) const {
    if (!isNativeAvailable_) {
        return std::string(text);
    }
    // Without the span function the limit is dropped and the plain sentence path is used.
    if (nemoNormalizeSentenceMaxSpan_ == nullptr || nemoFreeString_ == nullptr) {
        return normalizeSentence(text);
    }
    const std::string filtered = filterAmbiguousWords(text);
    return takeNativeText(nemoNormalizeSentenceMaxSpan_(filtered.c_str(), maxSpanTokens), filtered);
}

ASRResult TextNormalizer::normalize(const ASRResult& result) const {
    std::string text = normalizeSentence(result.text);
    // An unchanged text keeps performanceMetrics; a changed one is returned in a copy without
    // them.
    if (text == result.text) {
        return result;
    }
    ASRResult normalized = result;
    normalized.text = std::move(text);
    normalized.performanceMetrics.reset();
    return normalized;
}

std::string TextNormalizer::filterAmbiguousWords(std::string_view text) const {
    std::vector<std::string_view> words;
    // Splits at spaces and skips empty pieces. For "a  b" start goes 0, 2, 3 and then 5, past the
    // size of 4, which ends the loop; the words are "a" and "b". They are views into the argument.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        if (space > start) {
            words.push_back(text.substr(start, space - start));
        }
        start = space + 1;
    }
    // Whole words are compared in lower case, so "Dot" counts and "dot," does not.
    const bool holdsAmbiguousWord = std::ranges::any_of(words, [](std::string_view word) {
        return std::ranges::find(ambiguousWords, UnicodeText::lowercased(word)) !=
               ambiguousWords.end();
    });
    // Without such a word the spacing stays untouched. With one, "a  dot " becomes "a dot": spaces
    // at the ends go as well.
    if (!holdsAmbiguousWord) {
        return std::string(text);
    }
    std::string joined;
    for (const std::string_view word : words) {
        if (!joined.empty()) {
            joined += ' ';
        }
        joined += word;
    }
    return joined;
}

void TextNormalizer::addRule(std::string_view spoken, std::string_view written) const {
    if (nemoAddRule_ != nullptr) {
        // The temporary strings live until the call returns, so the pointers are valid for the
        // call only.
        nemoAddRule_(std::string(spoken).c_str(), std::string(written).c_str());
    }
}

bool TextNormalizer::removeRule(std::string_view spoken) const {
    // False means either that the library reported zero or that the function is not there.
    return nemoRemoveRule_ != nullptr && nemoRemoveRule_(std::string(spoken).c_str()) != 0;
}

void TextNormalizer::clearRules() const {
    if (nemoClearRules_ != nullptr) {
        // The rule functions take no handle to this object, which is why changing rules works from
        // const methods.
        nemoClearRules_();
    }
}

std::int64_t TextNormalizer::ruleCount() const {
    // Zero also stands for a missing function, so it does not prove that the library has no rules.
    return nemoRuleCount_ != nullptr ? std::int64_t(nemoRuleCount_()) : 0;
}

std::optional<std::string> TextNormalizer::version() const {
    if (!isNativeAvailable_ || nemoVersion_ == nullptr) {
        return std::nullopt;
    }
    const char* text = nemoVersion_();
    if (text == nullptr) {
        return std::nullopt;
    }
    // Copied but not freed, unlike the strings that takeNativeText() receives.
    return UnicodeText::wellFormedUtf8(text);
}

} // namespace kestrune
