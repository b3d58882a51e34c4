#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// AssemblyAI's reply to the creation of a transcript job.
struct AssemblyAITranscriptStatusResponse {
    QString id;
    std::optional<QString> status;

    // Throws JsonReadError without an "id" string.
    static AssemblyAITranscriptStatusResponse fromJson(const QByteArray& body);

    bool operator==(const AssemblyAITranscriptStatusResponse&) const = default;
};

} // namespace velmora
