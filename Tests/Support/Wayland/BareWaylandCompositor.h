#pragma once

#include <QString>

#include <filesystem>
#include <thread>

struct wl_display;

namespace dantrel::test {

// A Wayland compositor with next to no protocols, for the desktops that lack
// them: a real libwayland server on a thread of its own, its socket at a
// path of the caller's choosing (a fresh one by default), so a second
// compositor can take the place of one that went. Clients are disconnected
// when the object goes.
class BareWaylandCompositor {
public:
    enum class Globals {
        // A seat and nothing else: no virtual keyboards, no data control,
        // no toplevel list (as mutter gives ordinary clients).
        seat,
        // Also wlroots' data control, whose devices never say what the
        // clipboard holds and whose sources are never asked for anything:
        // KWin 5.27 with an empty clipboard announces nothing.
        seatAndSilentDataControl,
    };

    explicit BareWaylandCompositor(Globals globals = Globals::seat);
    BareWaylandCompositor(Globals globals, std::filesystem::path socket);
    ~BareWaylandCompositor();
    BareWaylandCompositor(const BareWaylandCompositor&) = delete;
    BareWaylandCompositor& operator=(const BareWaylandCompositor&) = delete;

    bool isRunning() const { return display_ != nullptr; }
    const std::filesystem::path& socket() const { return socket_; }
    QString socketPath() const { return QString::fromStdString(socket_.string()); }

private:
    void start(Globals globals);

    std::filesystem::path folder_;
    std::filesystem::path socket_;
    wl_display* display_ = nullptr;
    std::thread serving_;
};

} // namespace dantrel::test
