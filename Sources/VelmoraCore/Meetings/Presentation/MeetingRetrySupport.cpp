/*
 * Decides whether a failed meeting can be run again and resets its record for the new run. The
 * check reads the record and probes the file system; the reset changes the record in memory. Check
 * first: the reset moves the status away from failed, after which the check reports the meeting as
 * unavailable.
 */
#include "MeetingRetrySupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <algorithm>

namespace velmora::MeetingRetrySupport {

namespace {

bool isRetrySource(const MeetingAsset& asset) {
    return asset.kind == MeetingAssetKind::microphone ||
           asset.kind == MeetingAssetKind::systemAudio ||
           asset.kind == MeetingAssetKind::importedFile;
}

} // namespace

MeetingRetryAvailability retryAvailability(const MeetingCaptureRecord& record,
                                           const FileOperations& fileOperations) {
    // Compared with the raw text, so a status that names no case is not failed.
    if (record.statusRawValue != toRawValue(MeetingCaptureStatus::failed)) {
        return MeetingRetryAvailability::unavailable(
            QStringLiteral("Retry is available after a failed capture or import."));
    }
    QList<MeetingAsset> sources = record.assets();
    // Filters the list obtained here; the record's own assets stay as they are.
    sources.removeIf([](const MeetingAsset& asset) { return !isRetrySource(asset); });
    if (sources.isEmpty()) {
        return MeetingRetryAvailability::unavailable(
            QStringLiteral("This meeting has no source audio to retry from."));
    }
    // One surviving source is enough: with the microphone file gone but the system-audio file
    // present, a retry is still offered. The search stops at the first hit.
    const bool anyPresent = std::ranges::any_of(sources, [&](const MeetingAsset& asset) {
        return fileOperations.exists(asset.identifier.toStdString());
    });
    if (anyPresent) {
        return MeetingRetryAvailability::available();
    }
    return MeetingRetryAvailability::unavailable(
        AppBranding::displayName +
        QStringLiteral(" can't find the source audio for this meeting anymore."));
}

void prepareForRetry(MeetingCaptureRecord& record) {
    record.setStatus(MeetingCaptureStatus::captured);
    // A reason left behind would make the meeting read "Needs review" once the retry brings it to
    // ready.
    record.failureReason = std::nullopt;
    record.setTranscriptArtifacts({});
    record.setSummaryArtifacts({});
    record.setParticipants({});
    record.setActionItems({});
    record.setTopics({});
}

} // namespace velmora::MeetingRetrySupport
