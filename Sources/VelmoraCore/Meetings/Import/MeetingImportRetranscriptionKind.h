#pragma once

#include <QString>

namespace velmora {

// Why an imported meeting is transcribed again: a retry after a failed
// processing, from the preserved source audio, or a replacement with a
// recommended profile that swaps the results only on success.
enum class MeetingImportRetranscriptionKind {
    retry,
    replacement,
};

// The wording of a re-transcription run of each kind.
namespace MeetingImportRetranscriptionPresentationSupport {

// The failure prefix of the kind (ending in one space) and the error's
// description, nothing after it.
QString failureMessage(MeetingImportRetranscriptionKind kind, const QString& errorDescription);
// What the kind says when the user cancelled it.
QString cancelledMessage(MeetingImportRetranscriptionKind kind);
// The reassurance line the status card shows while the kind runs.
QString safetyDetail(MeetingImportRetranscriptionKind kind);

} // namespace MeetingImportRetranscriptionPresentationSupport

} // namespace velmora
