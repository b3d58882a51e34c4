// How fast the global hotkey answers a grabbed key press. A private Xvfb,
// Alt+Space grabbed by the hotkey source, a window with the focus. Each
// iteration presses Space with XTest while Alt is held; the hotkey's handler
// declines the press, so the server replays it to the window, and the
// iteration ends when the window has it. The same round trip without a grab
// (a key nobody holds) and a bare XSync are the floors.

#include "Support/BenchmarkRun.h"
#include "VelmoraCore/Platform/X11/X11HotkeySource.h"

#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

extern char** environ;

namespace {

// Xvfb on a display number it picks itself, never resetting between clients.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) {
            throw std::runtime_error("pipe");
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten",
                              "tcp",  "-noreset",   nullptr};
        if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            throw std::runtime_error("Xvfb");
        }
        close(fds[1]);
        char buffer[32] = {};
        std::string number;
        ssize_t count = 0;
        while ((count = read(fds[0], buffer, sizeof buffer)) > 0) {
            number.append(buffer, static_cast<std::size_t>(count));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
        close(fds[0]);
        name_ = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = 0;
    std::string name_;
};

// The window with the focus, and XTest on the same connection.
class Desk {
public:
    explicit Desk(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        const int screen = DefaultScreen(display_);
        window_ =
            XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, 100, 100, 0, 0, 0);
        XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask);
        XMapRaised(display_, window_);
        XSync(display_, False);
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    ~Desk() { XCloseDisplay(display_); }

    Display* display() const { return display_; }
    KeyCode code(KeySym keysym) const { return XKeysymToKeycode(display_, keysym); }

    void send(KeyCode code, bool press) {
        XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
        XFlush(display_);
    }
    // Waits until the window gets an event of the type.
    void await(int type) {
        XEvent event{};
        do {
            XNextEvent(display_, &event);
        } while (event.type != type);
    }

private:
    Display* display_;
    Window window_ = 0;
};

// Answers every press at once without taking it.
class DecliningListener final : public velmora::HotkeySource::Listener {
public:
    bool keyDown(const velmora::HotkeySourceEvent&) override { return false; }
    bool keyUp(const velmora::HotkeySourceEvent&) override { return false; }
    void modifiersChanged(const velmora::HotkeySourceEvent&) override {}
    void otherKeyDown(const velmora::HotkeySourceEvent&) override {}
};

void pressThroughGrab(benchmark::State& state, bool grabbed) {
    const Xvfb server;
    Desk desk(server.name());
    DecliningListener listener;
    velmora::X11HotkeySource source(velmora::X11HotkeySource::Mode::grab,
                                    QString::fromStdString(server.name()));
    if (!source.start({{49, 0x80000, false}}, listener)) {
        state.SkipWithError("no hotkey source");
        return;
    }
    const KeyCode alt = desk.code(XK_Alt_L);
    const KeyCode key = desk.code(grabbed ? XK_space : XK_b);
    desk.send(alt, true);
    desk.await(KeyPress);
    for (auto _ : state) {
        desk.send(key, true);
        desk.await(KeyPress);
        state.PauseTiming();
        desk.send(key, false);
        desk.await(KeyRelease);
        state.ResumeTiming();
    }
    desk.send(alt, false);
}

void BM_GrabbedPressAnsweredAndReplayed(benchmark::State& state) {
    pressThroughGrab(state, true);
}
BENCHMARK(BM_GrabbedPressAnsweredAndReplayed)
    ->UseRealTime()
    ->Repetitions(dantrel::bench::BenchmarkRun::repetitions(5))
    ->ReportAggregatesOnly();

void BM_PressWithoutGrab(benchmark::State& state) {
    pressThroughGrab(state, false);
}
BENCHMARK(BM_PressWithoutGrab)
    ->UseRealTime()
    ->Repetitions(dantrel::bench::BenchmarkRun::repetitions(5))
    ->ReportAggregatesOnly();

void BM_XSyncRoundTrip(benchmark::State& state) {
    const Xvfb server;
    Desk desk(server.name());
    for (auto _ : state) {
        XSync(desk.display(), False);
    }
}
BENCHMARK(BM_XSyncRoundTrip)
    ->UseRealTime()
    ->Repetitions(dantrel::bench::BenchmarkRun::repetitions(5))
    ->ReportAggregatesOnly();

} // namespace
