#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmora {

// The cases of MeetingLiveCaptureError.
enum class MeetingLiveCaptureErrorCase {
    missingPermissions,       // payload: the permission names
    captureEngineUnavailable, // payload: the message
    liveCaptureUnsupported,
    noActiveSession,
};

// Why a live meeting could not start or stop. message() (also what(), in
// UTF-8) is the text shown to the user and stored with a failed meeting.
class MeetingLiveCaptureError : public kestrune::CaseError<MeetingLiveCaptureErrorCase> {
public:
    using Case = MeetingLiveCaptureErrorCase;

    static MeetingLiveCaptureError missingPermissions(const QStringList& permissionNames);
    static MeetingLiveCaptureError captureEngineUnavailable(const QString& message);
    static MeetingLiveCaptureError liveCaptureUnsupported();
    static MeetingLiveCaptureError noActiveSession();

    const QStringList& permissionNames() const noexcept { return permissionNames_; }
    // "Live meetings need <names joined by " and "> before capture can
    // start.", the unavailable engine's message, "Live meetings are not
    // part of this build." or "There is no active live meeting to stop.".
    QString message() const { return describe(errorCase(), permissionNames_, text_); }

    bool operator==(const MeetingLiveCaptureError& other) const {
        return errorCase() == other.errorCase() && permissionNames_ == other.permissionNames_ &&
               text_ == other.text_;
    }

private:
    MeetingLiveCaptureError(Case errorCase, QStringList permissionNames, QString text);
    static QString describe(Case errorCase, const QStringList& permissionNames,
                            const QString& text);

    QStringList permissionNames_;
    QString text_;
};

} // namespace velmora
