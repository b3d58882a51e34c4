#pragma once

#include <QtGlobal>

#include <optional>

namespace velmora {

// Which capture the silence and capture-error callbacks may still act for:
// the generation the running capture started with, none between captures.
struct RecordingCaptureSessionGate {
    std::optional<quint64> activeGeneration{};

    // True only for the active capture's own generation.
    bool accepts(quint64 generation) const {
        return activeGeneration && *activeGeneration == generation;
    }

    bool operator==(const RecordingCaptureSessionGate&) const = default;
};

} // namespace velmora
