#pragma once

#include <QString>

namespace velmora {

// One few-shot example of a mode: what the user said and what the mode
// should make of it. Stored as {"input": ..., "output": ...}.
struct ModeExample {
    // The raw transcript.
    QString input;
    // The text the mode should produce from it.
    QString output;

    bool operator==(const ModeExample&) const = default;
};

} // namespace velmora
