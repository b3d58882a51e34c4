#pragma once

#include <QString>

namespace velmora {

// A duration in seconds as a short statistic: below a minute the whole
// seconds ("59s"), below an hour the whole minutes ("1m"), otherwise the
// hours with one decimal ("1.5h"). Truncates toward zero; a negative value
// stays in seconds. Callers pass finite durations.
QString formatDuration(double seconds);

} // namespace velmora
