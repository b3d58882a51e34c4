#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// AssemblyAI's reply to an upload: where the file now lives.
struct AssemblyAIUploadResponse {
    QString uploadURL;

    // Throws JsonReadError without an "upload_url" string.
    static AssemblyAIUploadResponse fromJson(const QByteArray& body);

    bool operator==(const AssemblyAIUploadResponse&) const = default;
};

} // namespace velmora
