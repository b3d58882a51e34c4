#pragma once

#include "SwayView.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

namespace velmora {
class WaylandConnection;
class WaylandVirtualKeyboard;
} // namespace velmora

namespace dantrel::test {

// A headless sway of one test program's own: no outputs to a screen, no
// input devices, Xwayland only when asked, a configuration of its own (no
// user's), its socket in a runtime folder of its own under /tmp (mode 0700).
// It runs as the test's user, as a desktop session's compositor does, so the
// commands its key bindings run reach that user's programs and the test's
// X11 clients may use its Xwayland. sway refuses to run as root: as root it
// runs in a user namespace of its own where root is the overflow user, and
// starts, while the kernel still counts it, its Xwayland, its folder and its
// commands as root's (where user namespaces are forbidden, as nobody
// instead, whose Xwayland takes no other user's clients). A virtual keyboard
// is held on its seat from the start, as real desktops always have a
// keyboard: a window mapped on a seat without one binds its keyboard late
// and loses the first keys. It carries a desktop's keymap (xkeyboard-config's
// US layout), as a user's keyboard does, not the program's own. Stopped, and
// its folder removed, when the object goes.
class HeadlessSway {
public:
    // What a test adds to the compositor: lines for its configuration (key
    // bindings), and variables beside its own for the commands they run.
    struct Additions {
        QStringList configuration;
        QProcessEnvironment environment;
        // Whether sway runs Xwayland, started at once, for X11 clients.
        bool xwayland = false;
    };

    // Whether sway is installed; the Wayland tests skip without it.
    static bool isInstalled();

    // Starts sway and waits until its seat has the held keyboard;
    // isRunning() is false, and failure() says why, when that fails.
    HeadlessSway();
    explicit HeadlessSway(const Additions& additions);
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool isRunning() const { return failure_.isEmpty(); }
    // Whether it runs as the test's user, so the commands its key bindings
    // run are that user's (false: as nobody, for root without user
    // namespaces).
    bool runsAsTestUser() const { return runsAsTestUser_; }
    const QString& failure() const { return failure_; }
    // The compositor's socket, as a WAYLAND_DISPLAY value.
    QString socketPath() const { return QString::fromStdString(socket_.string()); }
    // What a client program of the compositor is started with: its socket,
    // a runtime folder of the client's own, and no X display.
    QProcessEnvironment clientEnvironment() const;
    // The compositor's runtime folder, which holds its socket; a program of
    // the desktop session keeps its own sockets there too.
    const std::filesystem::path& runtimeFolder() const { return folder_; }
    // Its Xwayland's display, as a DISPLAY value (empty without Xwayland).
    const QString& xwaylandDisplay() const { return xwaylandDisplay_; }
    // The windows sway manages now, through its IPC (get_tree).
    QList<SwayView> views() const;
    // How many keyboards are on its seat now (get_inputs): the held one and
    // every virtual keyboard a client added.
    qsizetype keyboardCount() const;

    // Ends the compositor at once, as a crash would.
    void kill();
    // Stops the compositor where it is (SIGSTOP), as a hung one would be,
    // and lets it go on again.
    void pause();
    void resume();

private:
    bool start(const Additions& additions);
    bool waitForSocket();
    bool readXwaylandDisplay();
    // Runs swaymsg with the arguments on sway's IPC socket; its output.
    std::optional<QByteArray> message(const QStringList& arguments) const;

    std::filesystem::path folder_;
    std::filesystem::path clientRuntime_;
    std::filesystem::path socket_;
    std::filesystem::path ipcSocket_;
    QString xwaylandDisplay_;
    QProcess sway_;
    QString failure_;
    bool runsAsTestUser_ = true;
    std::shared_ptr<velmora::WaylandConnection> keyboardConnection_;
    std::unique_ptr<velmora::WaylandVirtualKeyboard> heldKeyboard_;
};

} // namespace dantrel::test
