#pragma once

#include "VelmoraCore/Enhancement/Translation/TranslationBackendKind.h"
#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>

#include <optional>
#include <set>

namespace velmora {

// The translation settings and the situation of one transcript.
struct TranslationRequest {
    bool isEnabled = false;
    // The spoken or detected language; none when it was not determined.
    std::optional<QString> sourceLanguage;
    QString targetLanguage;
    TranslationBackendKind backend = TranslationBackendKind::cloudTranscription;
    bool localOnlyMode = false;
    std::optional<AIProvider> preferredProvider;
    // The providers that can be used now.
    std::set<AIProvider> availableProviders;

    bool operator==(const TranslationRequest&) const = default;
};

} // namespace velmora
