#pragma once

#include "VelmoraCore/Providers/AIProvider.h"

#include <QString>

#include <optional>

namespace velmora {

// One question about a meeting's transcript to a language model.
struct MeetingLanguageModelRequest {
    AIProvider provider = AIProvider::openAI;
    // None: the provider's default model. An empty text is sent as it is.
    std::optional<QString> model;
    QString apiKey;
    QString systemPrompt;
    // Sent whole, after "Meeting transcript:" and a blank line.
    QString transcript;
    // Sent to the OpenAI-compatible providers only.
    double temperature = 0.2;

    bool operator==(const MeetingLanguageModelRequest&) const = default;
};

} // namespace velmora
