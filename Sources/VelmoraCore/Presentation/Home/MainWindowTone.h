#pragma once

namespace velmora {

// The colour family of a part of the Dictation home: the record button's
// symbol and outline, a readiness card's icon. Each is painted with the one
// token colour of the same name.
enum class MainWindowTone {
    primary,
    success,
    warning,
    error,
};

} // namespace velmora
