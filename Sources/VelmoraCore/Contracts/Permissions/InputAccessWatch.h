#pragma once

namespace velmora {

// What the display lets the program do with other applications' input,
// read on the main thread over a connection the watch keeps.
class InputAccessWatch {
public:
    InputAccessWatch() = default;
    virtual ~InputAccessWatch() = default;
    InputAccessWatch(const InputAccessWatch&) = delete;
    InputAccessWatch& operator=(const InputAccessWatch&) = delete;

    // Synthetic key presses reach other applications (the paste).
    virtual bool canSynthesizeInput() = 0;
    // Key events of other applications can be observed (the global hotkey).
    virtual bool canObserveInput() = 0;
};

} // namespace velmora
