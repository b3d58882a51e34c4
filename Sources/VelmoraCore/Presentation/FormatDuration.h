#pragma once

#include <QString>

namespace velmora {

// A duration in seconds as a statistic reads it: whole seconds below a
// minute ("59s"), whole minutes below an hour ("1m"), else hours with one
// decimal ("1.5h"). Not-a-number and infinity read in hours too.
QString formatDuration(double seconds);

} // namespace velmora
