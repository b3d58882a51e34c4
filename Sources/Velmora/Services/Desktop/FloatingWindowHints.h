#pragma once

#include <QtGlobal>

#include <memory>

namespace velmora {

// What a small floating window (the recording pill) tells the window
// manager before each time it is mapped, and whether a compositing manager
// draws translucent windows (without one they show black where they should
// be clear). Main thread only.
class FloatingWindowHints {
public:
    virtual ~FloatingWindowHints() = default;
    FloatingWindowHints(const FloatingWindowHints&) = delete;
    FloatingWindowHints& operator=(const FloatingWindowHints&) = delete;

    // Marks the native window `window` as a notification (else a utility
    // window) that never takes the focus, above ordinary windows, on every
    // desktop, out of the taskbar and the pager.
    virtual void describe(quintptr window) const = 0;
    virtual bool hasCompositor() const = 0;

    // The running platform's (DesktopEnvironment::standard()'s).
    static std::shared_ptr<const FloatingWindowHints> standard();

protected:
    FloatingWindowHints() = default;
};

} // namespace velmora
