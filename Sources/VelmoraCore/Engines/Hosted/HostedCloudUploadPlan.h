#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>

namespace velmora {

// How a recording goes to the hosted transcription service: refused with a
// reason for the user, sent as it is, or converted to the compact upload
// format first. Pure rules; no file is looked at.
class HostedCloudUploadPlan {
public:
    enum class Kind { reject, uploadDirect, transcodeFirst };

    struct Limits {
        qint64 maxUploadBytes = 209'715'200;
        double maxDuration = 7'200;
        // Lower-case extensions without the dot.
        QSet<QString> directUploadExtensions{QStringLiteral("m4a")};

        static Limits defaultLimits() { return {}; }

        bool operator==(const Limits&) const = default;
    };

    static HostedCloudUploadPlan reject(QString reason);
    static HostedCloudUploadPlan uploadDirect();
    static HostedCloudUploadPlan transcodeFirst();

    // A duration above limits.maxDuration (or not a number) is rejected with
    // "Recording is longer than the <whole minutes>-minute Dantrel Cloud
    // limit."; a direct-upload extension (any case) within maxUploadBytes is
    // sent as it is; everything else, a file too large included, is
    // converted.
    static HostedCloudUploadPlan plan(const QString& fileExtension, double durationSeconds,
                                      qint64 fileSizeBytes, const Limits& limits);

    Kind kind() const { return kind_; }
    // The reason of a reject; empty otherwise.
    const QString& rejectionReason() const { return reason_; }

    bool operator==(const HostedCloudUploadPlan&) const = default;

private:
    HostedCloudUploadPlan(Kind kind, QString reason);

    Kind kind_;
    QString reason_;
};

} // namespace velmora
