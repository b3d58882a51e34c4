#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Whether a capture backend can start now and, when it cannot, the reason to
// show the user.
class MeetingLiveCaptureBackendAvailability {
public:
    static MeetingLiveCaptureBackendAvailability available() { return {}; }
    static MeetingLiveCaptureBackendAvailability unavailable(QString reason) {
        MeetingLiveCaptureBackendAvailability availability;
        availability.unavailableReason_ = std::move(reason);
        return availability;
    }

    bool isAvailable() const { return !unavailableReason_.has_value(); }
    // None when available.
    const std::optional<QString>& unavailableReason() const { return unavailableReason_; }

    bool operator==(const MeetingLiveCaptureBackendAvailability&) const = default;

private:
    MeetingLiveCaptureBackendAvailability() = default;

    std::optional<QString> unavailableReason_;
};

} // namespace velmora
