/*
 * Builds the three translation strategies by aggregate initialisation in the field order kind,
 * provider, targetLanguage; only ai fills the last two.
 */
#include "TranslationStrategy.h"

#include <utility>

namespace velmora {

TranslationStrategy TranslationStrategy::ai(AIProvider provider, QString targetLanguage) {
    return {Kind::ai, provider, std::move(targetLanguage)};
}

TranslationStrategy TranslationStrategy::none() {
    return {Kind::none, std::nullopt, {}};
}

TranslationStrategy TranslationStrategy::whisperBuiltinToEnglish() {
    return {Kind::whisperBuiltinToEnglish, std::nullopt, {}};
}

} // namespace velmora
