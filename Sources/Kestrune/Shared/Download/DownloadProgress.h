#pragma once

#include "DownloadPhase.h"

#include <functional>

namespace kestrune {

// One report on the scale of a whole load: 0 to 0.5 while a repository
// downloads, 0.5 to 1 while its models load.
struct DownloadProgress {
    double fractionCompleted = 0;
    DownloadPhase phase;
    friend bool operator==(const DownloadProgress&, const DownloadProgress&) = default;
};

// Called from any thread.
using DownloadProgressHandler = std::function<void(const DownloadProgress&)>;

} // namespace kestrune
