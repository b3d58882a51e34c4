#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// The reply of the OpenAI-style transcription endpoint as OpenAI and Groq
// answer it; other members are ignored.
struct OpenAITranscriptionResponse {
    QString text;
    std::optional<QString> language;

    // Throws JsonReadError for a body that is no JSON object, lacks a "text"
    // string or holds a "language" that is no string.
    static OpenAITranscriptionResponse fromJson(const QByteArray& body);

    bool operator==(const OpenAITranscriptionResponse&) const = default;
};

} // namespace velmora
