#pragma once

#include <QLatin1StringView>

namespace velmora {

// The names under which the permission summaries list missing permissions;
// the permission texts compare against them. Named after what Dantrel checks
// here: paste and key events on the X display, and the sound server's
// monitor source for other applications' audio.
struct PermissionNames {
    static constexpr QLatin1StringView microphone{"Microphone"};
    static constexpr QLatin1StringView accessibility{"Paste Access"};
    static constexpr QLatin1StringView inputMonitoring{"Keyboard Access"};
    static constexpr QLatin1StringView screenRecording{"System Audio"};
};

} // namespace velmora
