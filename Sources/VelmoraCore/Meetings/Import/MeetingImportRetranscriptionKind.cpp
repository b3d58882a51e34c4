/*
 * Words the failure, cancellation and progress lines of a re-transcription. The switches return
 * the replacement sentence directly and let retry break out to the return behind them, so a value
 * outside the enum also gets the retry wording.
 */
#include "MeetingImportRetranscriptionKind.h"

namespace velmora::MeetingImportRetranscriptionPresentationSupport {

// The description is appended unchanged, so an empty one leaves just the prefix with its trailing
// space.
QString failureMessage(MeetingImportRetranscriptionKind kind, const QString& errorDescription) {
    switch (kind) {
    case MeetingImportRetranscriptionKind::replacement:
        return QStringLiteral("Replacement failed. Current transcript and summary are still "
                              "visible. ") +
               errorDescription;
    case MeetingImportRetranscriptionKind::retry:
        break;
    }
    return QStringLiteral("Retry failed. The preserved source audio remains attached. ") +
           errorDescription;
}

QString cancelledMessage(MeetingImportRetranscriptionKind kind) {
    switch (kind) {
    case MeetingImportRetranscriptionKind::replacement:
        return QStringLiteral(
            "Replacement cancelled. Current transcript and summary are still visible.");
    case MeetingImportRetranscriptionKind::retry:
        break;
    }
    return QStringLiteral("Retry cancelled. The preserved source audio remains attached.");
}

// MeetingImportRun hands this line to its listener before the work begins. The replacement wording
// relies on the coordinator storing new results only once the whole run has come through.
QString safetyDetail(MeetingImportRetranscriptionKind kind) {
    switch (kind) {
    case MeetingImportRetranscriptionKind::replacement:
        return QStringLiteral(
            "Current transcript and summary stay visible until the replacement succeeds.");
    case MeetingImportRetranscriptionKind::retry:
        break;
    }
    return QStringLiteral("Retry uses the preserved source audio and keeps this meeting retryable "
                          "if it fails again.");
}

} // namespace velmora::MeetingImportRetranscriptionPresentationSupport
