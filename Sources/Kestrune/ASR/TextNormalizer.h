#pragma once

#include "Kestrune/ASR/ASRResult.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Inverse text normalisation (spoken form to written form, such as number
// words to digits) by a native library that exports the "nemo_*" C
// functions into the process. The functions are looked up once, when the
// normaliser is made; without them every operation passes its input through.
// Immutable after construction, so usable from any thread without locking.
class TextNormalizer {
public:
    // Looks the native functions up in the running process.
    TextNormalizer();

    // One process-wide normaliser, made on first use.
    static const TextNormalizer& shared();

    // Whether "nemo_normalize", "nemo_free_string" and "nemo_version" were found.
    bool isNativeAvailable() const { return isNativeAvailable_; }

    // The whole text normalised, or the text unchanged.
    std::string normalize(std::string_view text) const;
    // A sentence normalised, after the spaces around the ambiguous words
    // ("period", "dash", …) are made single.
    std::string normalizeSentence(std::string_view text) const;
    std::string normalizeSentence(std::string_view text, std::uint32_t maxSpanTokens) const;
    // The result with its text normalised as a sentence; a changed text
    // drops the performance metrics.
    ASRResult normalize(const ASRResult& result) const;

    // Custom rules, kept by the library and shared by every normaliser that
    // found it.
    void addRule(std::string_view spoken, std::string_view written) const;
    bool removeRule(std::string_view spoken) const;
    void clearRules() const;
    std::int64_t ruleCount() const;

    std::optional<std::string> version() const;

private:
    using NormalizeFunction = char* (*)(const char*);
    using NormalizeWithMaxSpanFunction = char* (*)(const char*, std::uint32_t);
    using FreeStringFunction = void (*)(char*);
    using AddRuleFunction = void (*)(const char*, const char*);
    using RemoveRuleFunction = std::int32_t (*)(const char*);
    using ClearRulesFunction = void (*)();
    using RuleCountFunction = std::uint32_t (*)();
    using VersionFunction = const char* (*)();

    // text copied (invalid UTF-8 replaced) and released, or fallback when
    // the library gave nothing.
    std::string takeNativeText(char* text, std::string_view fallback) const;
    std::string filterAmbiguousWords(std::string_view text) const;

    AppLogger logger_;
    bool isNativeAvailable_ = false;
    NormalizeFunction nemoNormalize_ = nullptr;
    NormalizeFunction nemoNormalizeSentence_ = nullptr;
    NormalizeWithMaxSpanFunction nemoNormalizeSentenceMaxSpan_ = nullptr;
    FreeStringFunction nemoFreeString_ = nullptr;
    AddRuleFunction nemoAddRule_ = nullptr;
    RemoveRuleFunction nemoRemoveRule_ = nullptr;
    ClearRulesFunction nemoClearRules_ = nullptr;
    RuleCountFunction nemoRuleCount_ = nullptr;
    VersionFunction nemoVersion_ = nullptr;
};

} // namespace kestrune
