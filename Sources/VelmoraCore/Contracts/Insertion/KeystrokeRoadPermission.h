#pragma once

namespace velmora {

// Where a keystroke road stands with the desktop's permission to type into
// other applications.
enum class KeystrokeRoadPermission {
    // Allowed now, or the road needs no permission.
    allowed,
    // The desktop will ask the user at the next paste.
    willAsk,
    // The desktop's dialog is open.
    asking,
    // The user said no; nothing asks again until they choose to.
    refused,
    // The desktop could not start the road (a portal that failed, went away
    // or did not answer in time); the next paste tries again.
    failed,
};

} // namespace velmora
