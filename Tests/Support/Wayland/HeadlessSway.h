#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <filesystem>
#include <memory>

namespace velmora {
class WaylandConnection;
class WaylandVirtualKeyboard;
} // namespace velmora

namespace dantrel::test {

// A headless sway of one test program's own: no outputs to a screen, no
// input devices, no Xwayland, a configuration of its own (no user's), its
// socket in a runtime folder of its own under /tmp. sway refuses to run as
// root, so as root it runs as nobody, in a folder nobody owns (mode 0700;
// root's clients may still connect); as any other user it runs as that
// user. A virtual keyboard is held on its seat from the start, as real
// desktops always have a keyboard: a window mapped on a seat without one
// binds its keyboard late and loses the first keys. Stopped, and its folder
// removed, when the object goes.
class HeadlessSway {
public:
    // Whether sway is installed; the Wayland tests skip without it.
    static bool isInstalled();

    // Starts sway and waits until its seat has the held keyboard;
    // isRunning() is false, and failure() says why, when that fails.
    HeadlessSway();
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool isRunning() const { return failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // The compositor's socket, as a WAYLAND_DISPLAY value.
    QString socketPath() const { return QString::fromStdString(socket_.string()); }
    // What a client program of the compositor is started with: its socket,
    // a runtime folder of the client's own, and no X display.
    QProcessEnvironment clientEnvironment() const;

    // Ends the compositor at once, as a crash would.
    void kill();
    // Stops the compositor where it is (SIGSTOP), as a hung one would be,
    // and lets it go on again.
    void pause();
    void resume();

private:
    bool start();
    bool waitForSocket();

    std::filesystem::path folder_;
    std::filesystem::path clientRuntime_;
    std::filesystem::path socket_;
    QProcess sway_;
    QString failure_;
    std::shared_ptr<velmora::WaylandConnection> keyboardConnection_;
    std::unique_ptr<velmora::WaylandVirtualKeyboard> heldKeyboard_;
};

} // namespace dantrel::test
