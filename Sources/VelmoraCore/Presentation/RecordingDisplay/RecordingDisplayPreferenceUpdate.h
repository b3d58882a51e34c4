#pragma once

namespace velmora {

// What the recording display does after its settings changed.
enum class RecordingDisplayPreferenceUpdate {
    none,
    hide,
    showOrRefresh,
};

} // namespace velmora
