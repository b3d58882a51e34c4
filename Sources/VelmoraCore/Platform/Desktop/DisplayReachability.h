#pragma once

#include <QString>

namespace velmora {

// Whether the display server the windows are on still takes a connection:
// asked on a road out that cannot tell by itself why the process ends (an
// exit() from inside Qt's platform layer, say). `platformName` is the Qt
// platform's ("xcb", "wayland", ...); any other platform counts as reachable.
// Opens and closes one connection; any thread.
bool windowDisplayIsReachable(const QString& platformName);

} // namespace velmora
