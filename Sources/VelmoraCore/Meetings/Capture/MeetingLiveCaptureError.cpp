/*
 * Builds the errors that refuse a live capture start or stop, each factory filling only the
 * payload its case uses. The constructor turns case and payload into the text handed to the base
 * class, and message() builds the same text again from the stored members.
 */
#include "MeetingLiveCaptureError.h"

namespace velmora {

MeetingLiveCaptureError
MeetingLiveCaptureError::missingPermissions(const QStringList& permissionNames) {
    return {Case::missingPermissions, permissionNames, {}};
}

MeetingLiveCaptureError MeetingLiveCaptureError::captureEngineUnavailable(const QString& message) {
    return {Case::captureEngineUnavailable, {}, message};
}

MeetingLiveCaptureError MeetingLiveCaptureError::liveCaptureUnsupported() {
    return {Case::liveCaptureUnsupported, {}, {}};
}

MeetingLiveCaptureError MeetingLiveCaptureError::noActiveSession() {
    return {Case::noActiveSession, {}, {}};
}

// The base is initialised before the members, so describe reads both arguments before they are
// moved from.
MeetingLiveCaptureError::MeetingLiveCaptureError(Case errorCase, QStringList permissionNames,
                                                 QString text)
    : CaseError(errorCase, describe(errorCase, permissionNames, text).toStdString())
    , permissionNames_(std::move(permissionNames))
    , text_(std::move(text)) {}

QString MeetingLiveCaptureError::describe(Case errorCase, const QStringList& permissionNames,
                                          const QString& text) {
    switch (errorCase) {
    case Case::missingPermissions:
        // Two names A and B give "Live meetings need A and B before capture can start."; a third
        // adds another " and ".
        return QStringLiteral("Live meetings need ") +
               permissionNames.join(QStringLiteral(" and ")) +
               QStringLiteral(" before capture can start.");
    case Case::captureEngineUnavailable:
        return text;
    case Case::liveCaptureUnsupported:
        return QStringLiteral("Live meetings are not part of this build.");
    case Case::noActiveSession:
        return QStringLiteral("There is no active live meeting to stop.");
    }
    // Reached only by a value outside the enumeration.
    return text;
}

} // namespace velmora
