#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace dantrel::test {

// A minimal system tray for the X server the tests run on: it owns the tray
// selection of screen 0, announces itself, and records the windows that ask
// to be docked. Enough for a program's tray icon to appear, and for a test to
// see that it did.
class FakeSystemTray {
public:
    FakeSystemTray();
    ~FakeSystemTray();
    FakeSystemTray(const FakeSystemTray&) = delete;
    FakeSystemTray& operator=(const FakeSystemTray&) = delete;

    // The X window id of the first icon that asked to dock, once one did.
    std::optional<unsigned long> waitForDockRequest(std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dantrel::test
