#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of AudioDeviceRoutingError.
enum class AudioDeviceRoutingErrorCase {
    unableToSetSystemDefaultOutputDevice,
};

// The system's output device could not be changed. what() returns the
// user-facing description in UTF-8; the sound server's status travels in the
// error, not in the text.
class AudioDeviceRoutingError : public kestrune::CaseError<AudioDeviceRoutingErrorCase> {
public:
    using Case = AudioDeviceRoutingErrorCase;

    static const QString unableToSetSystemDefaultOutputDeviceDescription;

    static AudioDeviceRoutingError unableToSetSystemDefaultOutputDevice(int status) {
        return AudioDeviceRoutingError(Case::unableToSetSystemDefaultOutputDevice, status);
    }

    // The sound server's error code.
    int status() const noexcept { return status_; }
    QString message() const;

private:
    AudioDeviceRoutingError(Case errorCase, int status);

    int status_;
};

} // namespace velmora
