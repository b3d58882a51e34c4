#pragma once

#include <QLatin1StringView>

namespace velmora {

// The names under which the permission summaries list missing permissions;
// the permission texts compare against them.
struct PermissionNames {
    static constexpr QLatin1StringView microphone{"Microphone"};
    static constexpr QLatin1StringView accessibility{"Accessibility"};
    static constexpr QLatin1StringView inputMonitoring{"Input Monitoring"};
    static constexpr QLatin1StringView screenRecording{"Screen Recording"};
};

} // namespace velmora
