/*
 * Decides how a recording is uploaded, from its duration, extension and size alone. The duration
 * is tested first, so a recording that is too long is rejected whatever its format or size.
 */
#include "HostedCloudUploadPlan.h"

#include <cmath>
#include <utility>

namespace velmora {

HostedCloudUploadPlan::HostedCloudUploadPlan(Kind kind, QString reason)
    : kind_(kind), reason_(std::move(reason)) {}

HostedCloudUploadPlan HostedCloudUploadPlan::reject(QString reason) {
    return {Kind::reject, std::move(reason)};
}

HostedCloudUploadPlan HostedCloudUploadPlan::uploadDirect() {
    return {Kind::uploadDirect, {}};
}

HostedCloudUploadPlan HostedCloudUploadPlan::transcodeFirst() {
    return {Kind::transcodeFirst, {}};
}

HostedCloudUploadPlan HostedCloudUploadPlan::plan(const QString& fileExtension,
                                                  double durationSeconds, qint64 fileSizeBytes,
                                                  const Limits& limits) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // rejected too.
    if (!(durationSeconds <= limits.maxDuration)) {
        // Whole minutes for the message: the default 7200 gives 120, and 7259 would also give 120.
        const auto minutes = static_cast<qint64>(std::trunc(limits.maxDuration / 60));
        return reject(QStringLiteral("Recording is longer than the %1-minute Dantrel Cloud limit.")
                          .arg(minutes));
    }
    if (limits.directUploadExtensions.contains(fileExtension.toLower()) &&
        fileSizeBytes <= limits.maxUploadBytes) {
        return uploadDirect();
    }
    return transcodeFirst();
}

} // namespace velmora
