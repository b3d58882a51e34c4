#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// The system's output device could not be changed. what() returns the
// user-facing description in UTF-8; the sound server's status travels in the
// error, not in the text.
class AudioDeviceRoutingError : public std::runtime_error {
public:
    enum class Case {
        unableToSetSystemDefaultOutputDevice,
    };

    static const QString unableToSetSystemDefaultOutputDeviceDescription;

    static AudioDeviceRoutingError unableToSetSystemDefaultOutputDevice(int status) {
        return AudioDeviceRoutingError(Case::unableToSetSystemDefaultOutputDevice, status);
    }

    Case errorCase() const noexcept { return case_; }
    // The sound server's error code.
    int status() const noexcept { return status_; }
    QString message() const;

private:
    AudioDeviceRoutingError(Case errorCase, int status);

    Case case_;
    int status_;
};

} // namespace velmora
