#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// AssemblyAI's reply to a poll of a transcript job.
struct AssemblyAITranscriptResponse {
    std::optional<QString> id;
    // "queued", "processing", "completed", "error", ...
    QString status;
    std::optional<QString> text;
    std::optional<QString> error;
    std::optional<QString> languageCode;

    // Throws JsonReadError without a "status" string.
    static AssemblyAITranscriptResponse fromJson(const QByteArray& body);

    bool operator==(const AssemblyAITranscriptResponse&) const = default;
};

} // namespace velmora
