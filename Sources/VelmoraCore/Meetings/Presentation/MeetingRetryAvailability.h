#pragma once

#include <QString>

#include <optional>

namespace velmora {

// Whether a meeting can be processed again from its preserved source audio,
// and if not, why (a text for the user).
struct MeetingRetryAvailability {
    // None: available.
    std::optional<QString> unavailableReason;

    static MeetingRetryAvailability available() { return {}; }
    static MeetingRetryAvailability unavailable(QString reason) { return {std::move(reason)}; }

    bool isAvailable() const { return !unavailableReason.has_value(); }

    bool operator==(const MeetingRetryAvailability&) const = default;
};

} // namespace velmora
