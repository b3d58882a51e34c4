#pragma once

#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>

#include <optional>

namespace velmora {

// How a transcript is translated.
struct TranslationStrategy {
    enum class Kind {
        // By a language model of provider, into targetLanguage.
        ai,
        // Not at all.
        none,
        // By the local Whisper engine into English, while transcribing.
        whisperBuiltinToEnglish,
    };

    Kind kind = Kind::none;
    // Set for ai only.
    std::optional<AIProvider> provider;
    QString targetLanguage;

    bool operator==(const TranslationStrategy&) const = default;

    static TranslationStrategy ai(AIProvider provider, QString targetLanguage);
    static TranslationStrategy none();
    static TranslationStrategy whisperBuiltinToEnglish();
};

} // namespace velmora
