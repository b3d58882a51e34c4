#pragma once

namespace velmora {

// How a readiness row or headline is drawn.
enum class ReadinessDiagnosticTone {
    ready,
    attention,
    neutral,
};

} // namespace velmora
