#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadKind.h"
#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class AtSpiActiveApplicationWorker;
class DesktopPortalFrontend;
class KeystrokeRoad;
class KeystrokeRoadChooser;
class Pasteboard;
class RemoteDesktopPortalRoad;
class TargetWindows;
class WaylandActiveToplevelReader;
class WaylandConnection;
class WaylandVirtualKeyboardRoad;

// How text reaches the other applications of this desktop, built once by the
// composition root. On an X11 session: the X11 clipboard and XTest
// keystrokes. On a Wayland session the program's windows stay on Xwayland,
// and beside them a private compositor connection carries the clipboard
// (data-control, where the compositor has it), the paste chord (a virtual
// keyboard on wlroots compositors, on the seat from the start, its keys
// checked against the toplevel list's active window) and the focused
// application's name (the toplevel list); where the compositor offers no virtual keyboard (GNOME,
// KDE) the RemoteDesktop portal carries the chord. XTest keystrokes stay
// first whenever an X11 window has the focus. When the compositor drops the
// connection, it is made again at once, reading what the compositor offers
// anew; when no compositor listens any more, the compositor is gone.
// Main thread only; made once the application object exists.
class DesktopInputServices {
public:
    struct Environment {
        bool waylandSession = false;
        ContinuousClock* clock = nullptr;
        // Keeps the portal's restore token; the desktop's keyring when empty.
        std::optional<KeychainClient> keychain;
        // The clipboard to use where the compositor offers no data-control.
        std::shared_ptr<Pasteboard> fallbackPasteboard;
    };

    explicit DesktopInputServices(Environment environment);
    ~DesktopInputServices();
    DesktopInputServices(const DesktopInputServices&) = delete;
    DesktopInputServices& operator=(const DesktopInputServices&) = delete;

    bool waylandSession() const { return waylandSession_; }
    // The clipboard the insertion writes and restores.
    const std::shared_ptr<Pasteboard>& pasteboard() const { return pasteboard_; }
    // The keystroke roads, in the order to try them.
    const std::shared_ptr<KeystrokeRoadChooser>& keystrokeRoads() const { return chooser_; }
    // The windows a paste brings to the front: X11's, on either session
    // (the program's windows and an X11 target stay on the X display).
    const std::shared_ptr<TargetWindows>& targetWindows() const { return targetWindows_; }
    // The road a paste into a window of this desktop takes now: the first
    // offered one (for a native Wayland window on a Wayland session); none
    // when the text can only be left on the clipboard.
    std::optional<KeystrokeRoadKind> roadInUse() const;
    // What the settings say about pasting into other applications.
    PasteIntoOtherApps::Status pasteStatus() const;
    // Whether some road may carry a keystroke to another application:
    // XTest for X11 windows, or a road into native Wayland windows.
    bool canType() const;
    // The desktop portal frontend on a Wayland session; null elsewhere.
    DesktopPortalFrontend* portal() const { return portal_.get(); }
    // The portal road on a Wayland session; null elsewhere.
    RemoteDesktopPortalRoad* remoteDesktopRoad() const { return portalRoad_.get(); }
    // The focused native Wayland window, where the compositor names it (its
    // list of toplevels), else where the accessibility bus does within
    // 50 ms.
    std::optional<ActiveWindowInfo> activeWaylandWindow() const;
    // Calls gone, from the event loop, when the compositor of a Wayland
    // session has ended its connection and none answers at its socket any
    // more; never on an X11 session. Replaces the callback given before.
    void whenCompositorGone(std::function<void()> gone);

private:
    void reconnectOrGiveUp();

    const bool waylandSession_;
    const std::shared_ptr<TargetWindows> targetWindows_;
    std::shared_ptr<WaylandConnection> wayland_;
    std::shared_ptr<WaylandVirtualKeyboardRoad> virtualKeyboard_;
    std::unique_ptr<DesktopPortalFrontend> portal_;
    std::shared_ptr<RemoteDesktopPortalRoad> portalRoad_;
    std::vector<std::shared_ptr<KeystrokeRoad>> roads_;
    std::shared_ptr<KeystrokeRoadChooser> chooser_;
    std::shared_ptr<Pasteboard> pasteboard_;
    std::shared_ptr<WaylandActiveToplevelReader> toplevels_;
    std::unique_ptr<AtSpiActiveApplicationWorker> accessibleApplications_;
    std::function<void()> compositorGone_;
};

} // namespace velmora
