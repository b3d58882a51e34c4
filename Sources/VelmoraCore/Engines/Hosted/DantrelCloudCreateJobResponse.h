#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The hosted service's reply to the creation of a transcription job.
struct DantrelCloudCreateJobResponse {
    QString jobID;

    // Throws JsonReadError without a "job_id" string.
    static DantrelCloudCreateJobResponse fromJson(const QByteArray& body);

    bool operator==(const DantrelCloudCreateJobResponse&) const = default;
};

} // namespace velmora
