#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// The hosted service's reply to a status request of a transcription job.
struct DantrelCloudJobStatusResponse {
    static inline const QString completedStatus = QStringLiteral("completed");
    static inline const QString failedStatus = QStringLiteral("failed");

    // "completed" and "failed" end the job; anything else means it runs.
    QString status;
    std::optional<QString> transcript;
    std::optional<double> minutes;
    std::optional<QString> language;
    std::optional<QString> error;

    // Throws JsonReadError without a "status" string or with a member of the
    // wrong type.
    static DantrelCloudJobStatusResponse fromJson(const QByteArray& body);

    bool operator==(const DantrelCloudJobStatusResponse&) const = default;
};

} // namespace velmora
