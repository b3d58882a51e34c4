#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"

#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class WaylandConnection;

// Which application's window is active, from the compositor's list of
// toplevel windows (zwlr_foreign_toplevel_manager_v1: sway and the other
// wlroots compositors). The list is followed from the event loop once the
// reader exists; a read asks the compositor first, so it is current. KWin
// and mutter give ordinary clients no such list: there every read is
// unknown. Main thread only.
class WaylandActiveToplevelReader {
public:
    static constexpr std::chrono::seconds readTimeLimit{1};

    WaylandActiveToplevelReader(std::shared_ptr<WaylandConnection> connection,
                                const QLoggingCategory& log);
    ~WaylandActiveToplevelReader();
    WaylandActiveToplevelReader(const WaylandActiveToplevelReader&) = delete;
    WaylandActiveToplevelReader& operator=(const WaylandActiveToplevelReader&) = delete;

    // A connection with the toplevel list.
    bool isOffered() const;
    // The app id of the toplevel the compositor marks activated (on Wayland
    // the application's desktop-entry id, "org.gnome.Terminal", "foot");
    // none when unknown: no list, no activated toplevel, or one without an
    // app id.
    std::optional<QString> activeAppId() const;
    // The same toplevel as the window information the insertion code reads
    // on X11: its app id as the desktop-entry id, and its title.
    std::optional<ActiveWindowInfo> activeWindow() const;
    // How often a window the list knew has been activated or deactivated, or
    // closed while active, by the events dispatched so far (no round trip:
    // the compositor tells the change before its answer to any later
    // request). Two equal counts mean the active window stayed the active
    // one in between; a new list (a new connection) counts as a change.
    // None without a list.
    std::optional<quint64> activationChanges() const;

private:
    class ToplevelList;

    ToplevelList* currentList() const;

    const std::shared_ptr<WaylandConnection> connection_;
    const QLoggingCategory& log_;
    mutable std::unique_ptr<ToplevelList> list_;
    mutable quint64 listGeneration_ = 0;
    // Shared with the list, which counts into it.
    const std::shared_ptr<quint64> activationChanges_ = std::make_shared<quint64>(0);
};

} // namespace velmora
