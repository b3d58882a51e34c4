#pragma once

#include <QtGlobal>

namespace velmora {

// A counter that names the current transcription session: beginning a
// session moves it on (wrapping) and hands out the new value; a result is
// applied only while the counter still holds its session's value;
// invalidating moves it on, which makes every running session stale.
struct TranscriptionSessionGate {
    quint64 generation = 0;

    quint64 beginSession() { return ++generation; }
    void invalidate() { ++generation; }
    bool isCurrent(quint64 session) const { return session == generation; }

    bool operator==(const TranscriptionSessionGate&) const = default;
};

} // namespace velmora
