#pragma once

#include <chrono>
#include <memory>
#include <optional>

namespace dantrel::test {

// A small system tray for the X server the tests run on: it owns the tray
// selection of screen 0, announces itself, and embeds the icons that ask to
// be docked (XEmbed) side by side in a panel along the top left of the
// screen, each in a square of iconSize pixels. Enough for a program's tray
// icon to appear and to be clicked, and for a test to see that it did.
class FakeSystemTray {
public:
    static constexpr int iconSize = 24;

    // Where an embedded icon is: its X window and its square's top left
    // corner on the screen.
    struct EmbeddedIcon {
        unsigned long window = 0;
        int x = 0;
        int y = 0;
    };

    FakeSystemTray();
    ~FakeSystemTray();
    FakeSystemTray(const FakeSystemTray&) = delete;
    FakeSystemTray& operator=(const FakeSystemTray&) = delete;

    // The X window id of the first icon that asked to dock, once one did.
    std::optional<unsigned long> waitForDockRequest(std::chrono::milliseconds timeout) const;
    // The first icon once the tray has embedded it and it is shown there;
    // nothing once it has gone again (its program quit or hid it).
    std::optional<EmbeddedIcon> waitForEmbeddedIcon(std::chrono::milliseconds timeout) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dantrel::test
