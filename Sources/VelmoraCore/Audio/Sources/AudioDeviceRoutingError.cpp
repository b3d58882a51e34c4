/*
 * One constant text serves both as the base class's UTF-8 what() and as message(), while the
 * status is kept apart from it.
 */
#include "AudioDeviceRoutingError.h"

namespace velmora {

const QString AudioDeviceRoutingError::unableToSetSystemDefaultOutputDeviceDescription =
    QStringLiteral("Dantrel couldn't switch the computer output device. Try again, or change it "
                   "in your desktop's sound settings.");

AudioDeviceRoutingError::AudioDeviceRoutingError(Case errorCase, int status)
    : CaseError(errorCase, unableToSetSystemDefaultOutputDeviceDescription.toStdString())
    , status_(status) {}

QString AudioDeviceRoutingError::message() const {
    // Without a default label, compilers that check enum switches can point out a case added
    // later.
    switch (errorCase()) {
    case Case::unableToSetSystemDefaultOutputDevice:
        return unableToSetSystemDefaultOutputDeviceDescription;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
