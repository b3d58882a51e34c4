#pragma once

namespace velmora {

// The colour family a status badge is drawn in.
enum class AppStatusTone {
    neutral,
    active,
    processing,
    attention,
    success,
};

} // namespace velmora
