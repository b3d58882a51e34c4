/*
 * Builds the error and its text; the base class is initialised before payload_, so describe reads
 * the payload before it is moved from, and message() can later derive the same text from the
 * stored copy.
 */
#include "AudioCaptureError.h"

#include <utility>

namespace velmora {

AudioCaptureError::AudioCaptureError(Case errorCase, QString payload)
    : CaseError(errorCase, describe(errorCase, payload).toStdString())
    , payload_(std::move(payload)) {}

QString AudioCaptureError::describe(Case errorCase, const QString& payload) {
    switch (errorCase) {
    case Case::engineStartFailed:
        return payload;
    case Case::noInputDevice:
        return QStringLiteral("No audio input device available");
    case Case::soundServerUnavailable:
        return QStringLiteral("No sound server answers");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
