#pragma once

#include <functional>

namespace velmora {

// Follows the sound system's input hardware (a source added or removed, or
// a new default source) for as long as it lives: each change calls the
// handler it was made with once, on the sound system's thread, so the
// handler must not block. No handler call happens after it is destroyed.
class AudioHardwareWatch {
public:
    using ChangeHandler = std::function<void()>;

    AudioHardwareWatch() = default;
    virtual ~AudioHardwareWatch() = default;
    AudioHardwareWatch(const AudioHardwareWatch&) = delete;
    AudioHardwareWatch& operator=(const AudioHardwareWatch&) = delete;
};

} // namespace velmora
