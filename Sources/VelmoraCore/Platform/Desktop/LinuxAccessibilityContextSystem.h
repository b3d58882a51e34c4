#pragma once

#include "VelmoraCore/Contracts/Insertion/AccessibilityContextSystem.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class AtSpiFocusedElementReader;
class X11Display;
struct X11InputCapabilities;

// Context capture on a Linux desktop: trust is an X display that offers
// synthetic input (what pasting needs), the active window comes from the
// window manager's EWMH properties (on a Wayland desktop, when no X11 window
// is active, from the compositor's list of windows or the accessibility bus,
// where they name the focused one), the selection from the X PRIMARY
// selection and the focused element from AT-SPI. One connection to the X
// display serves every read, made at the first and kept. Main thread only.
//
// The PRIMARY selection's owner answers on its own event loop; when the
// owner is this program, that loop is the thread waiting here. So a
// selection the program holds itself (a Shift+Insert paste put it there,
// the user selected text in one of its windows) is read from the program's
// own clipboard that holds it, never asked of the X server.
class LinuxAccessibilityContextSystem final : public AccessibilityContextSystem {
public:
    // How long the selection's owner has to answer.
    static constexpr std::chrono::milliseconds selectionTimeLimit{200};
    // How long an application has for the whole focused-element read.
    static constexpr std::chrono::milliseconds accessibilityTimeLimit{300};

    // The focused native Wayland window, where the desktop names it.
    using NativeActiveWindowReader = std::function<std::optional<ActiveWindowInfo>()>;

    // The program's own clipboards (its windows' X11 one, the Wayland
    // data-control one its pastes write): each knows whether the program
    // holds the PRIMARY selection through it.
    using OwnClipboards = std::vector<std::shared_ptr<const Pasteboard>>;

    // displayName: the X display to ask ($DISPLAY when empty). Without
    // ownClipboards the selection is always asked of its owner.
    explicit LinuxAccessibilityContextSystem(QString displayName = {},
                                             NativeActiveWindowReader nativeActiveWindow = {},
                                             OwnClipboards ownClipboards = {});
    ~LinuxAccessibilityContextSystem() override;

    bool isAccessibilityTrusted() override;
    std::optional<ActiveWindowInfo> activeWindow() override;
    std::optional<FocusedElementContent> focusedElement(qint32 processIdentifier) override;
    std::optional<QString> selectedText() override;

private:
    // The kept connection; a closed one while the display does not answer.
    X11Display& display();

    const QString displayName_;
    const NativeActiveWindowReader nativeActiveWindow_;
    const OwnClipboards ownClipboards_;
    const std::unique_ptr<AtSpiFocusedElementReader> focusedElementReader_;
    std::unique_ptr<X11Display> display_;
    // What the display offers, asked once per connection.
    std::unique_ptr<X11InputCapabilities> capabilities_;
};

} // namespace velmora
