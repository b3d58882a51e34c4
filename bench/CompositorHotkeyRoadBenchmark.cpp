// How fast the compositor's hotkey road answers, as a sway user meets it.
// A headless sway binds Alt+Space to `dantrel --hotkey press` and
// `--release` (the Shortcuts page's lines), the real instance runs on it
// with its windows on sway's Xwayland, and a native window has the
// focus (the test tree's SwayHotkeySession). Measured:
// - the chord pressed on the user's keyboard until the recording pill is
//   mapped, with Toggle as the hotkey's behaviour (sway's binding, the
//   launch handing its word over the single-instance socket, the hotkey
//   service, the state, the pill), seen through the X server's map events
//   on a 2 ms poll; the release, a second tap that stops the recording a
//   second after it started (a steady test tone is the microphone) and its
//   text's delivery stay outside the timing; a failure prints what the
//   instance logged meanwhile;
// - one `dantrel --hotkey release` launch until it exits (a release without
//   its press: the hand-over alone), beside a link launch handed to the
//   same instance.
// The X11 key grab's figure is GlobalHotkeyGrabBenchmark's.

#include "Support/BenchmarkRun.h"
#include "Support/EventLoopWait.h"
#include "Support/GeneratedModelDictation.h"
#include "Support/PulseTestSource.h"
#include "Support/TestEnvironment.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"

#include <QCoreApplication>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

// The instance's X server as a user's screen: the pill's window (by its
// title) mapping on it.
class PillWatch {
public:
    explicit PillWatch(const QString& display)
        : display_(XOpenDisplay(display.toLocal8Bit().constData()), XCloseDisplay) {
        XSelectInput(display_.get(), DefaultRootWindow(display_.get()), SubstructureNotifyMask);
        XSync(display_.get(), False);
    }

    // Whether the pill is mapped now.
    bool isPillMapped() {
        readEvents();
        return pillMapped_;
    }

private:
    bool isPill(Window window) const {
        XTextProperty name{};
        if (XGetWMName(display_.get(), window, &name) == 0 || name.value == nullptr) {
            return false;
        }
        const bool pill = QByteArray(reinterpret_cast<const char*>(name.value),
                                     static_cast<qsizetype>(name.nitems)) == "Recording display";
        XFree(name.value);
        return pill;
    }

    void readEvents() {
        while (XPending(display_.get()) > 0) {
            XEvent event;
            XNextEvent(display_.get(), &event);
            if (event.type == MapNotify && isPill(event.xmap.window)) {
                pill_ = event.xmap.window;
                pillMapped_ = true;
            } else if (event.type == UnmapNotify && event.xunmap.window == pill_) {
                pillMapped_ = false;
            }
        }
    }

    std::unique_ptr<Display, int (*)(Display*)> display_;
    Window pill_ = 0;
    bool pillMapped_ = false;
};

struct Rig {
    // A microphone whose tone flows from a take's first moment, so that
    // every take holds audio for as long as it lasts.
    std::unique_ptr<dantrel::test::PulseTestSource> microphone =
        dantrel::test::PulseTestSource::steadySine();
    // Toggle: the press itself starts the recording.
    dantrel::test::SwayHotkeySession session{velmora::HotkeyInteractionBehavior::toggle, [this] {
                                                 dantrel::test::storeGeneratedModelDictation(
                                                     *microphone);
                                             }};
    std::unique_ptr<dantrel::test::WaylandTestTarget> target;
    std::unique_ptr<dantrel::test::UserChordKeyboard> keyboard;
    // Watches from before the first press for the whole run, so that every
    // repetition knows whether the last one's pill is still up.
    std::unique_ptr<PillWatch> pill;

    Rig() {
        if (!session.isRunning()) {
            return;
        }
        pill = std::make_unique<PillWatch>(session.displayName());
        target = std::make_unique<dantrel::test::WaylandTestTarget>(
            session.sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
        target->waitUntilFocused();
        keyboard = std::make_unique<dantrel::test::UserChordKeyboard>(session.sway());
    }

    bool isReady() const { return session.isRunning() && keyboard && keyboard->isOpen(); }
};

// The rig of this run, made in main while the application exists.
Rig* runningRig = nullptr;

Rig& rig() {
    return *runningRig;
}

// A tap as a hand makes it: the chord down, about 80 ms, and up. The two
// commands sway runs are launches of their own, which may overtake each
// other: pressed and released at once, the release may come first.
constexpr auto tapHold = 80ms;
// How long each take records before the tap that stops it.
constexpr auto takeLength = 1s;

bool pressChord() {
    return rig().keyboard->pressAltSpace();
}

bool releaseChordAfterTheHold(std::chrono::steady_clock::time_point pressed) {
    runEventLoopUntil([&] { return std::chrono::steady_clock::now() - pressed >= tapHold; }, 1s);
    return rig().keyboard->releaseAltSpace();
}

// Ends the benchmark with reason and what the instance logged since
// logFrom (a position in its log), so the failure says what the program did.
void failWithTheInstanceLog(benchmark::State& state, const char* reason, qsizetype logFrom) {
    std::fprintf(stderr, "%s; the instance logged meanwhile:\n%s\n", reason,
                 qUtf8Printable(rig().session.log().mid(logFrom)));
    state.SkipWithError(reason);
}

void BM_ChordPressUntilThePillIsMapped(benchmark::State& state) {
    if (!rig().isReady()) {
        state.SkipWithError(rig().session.failure().toStdString().c_str());
        return;
    }
    PillWatch& pill = *rig().pill;
    for (auto _ : state) {
        const qsizetype logFrom = rig().session.log().size();
        const auto fail = [&](const char* reason) {
            failWithTheInstanceLog(state, reason, logFrom);
        };
        const qsizetype pastes = rig().target->pastes().size();
        // The pill of the last dictation lingers a moment after its text.
        if (!runEventLoopUntil([&] { return !pill.isPillMapped(); }, 30s)) {
            fail("the pill stayed");
            return;
        }
        const auto pressed = std::chrono::steady_clock::now();
        if (!pressChord() || !runEventLoopUntil([&] { return pill.isPillMapped(); }, 10s)) {
            fail("the press did not show the pill");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count());
        // A second tap stops it; the text lands before the next press.
        if (!releaseChordAfterTheHold(pressed)) {
            fail("the release went nowhere");
            return;
        }
        // The take holds a word: the generated model hears it from half a
        // second into the audio.
        if (!runEventLoopUntil([&] {
                return rig().session.log().indexOf(
                           dantrel::test::SwayHotkeySession::recordingStartedLine, logFrom) >= 0;
            })) {
            fail("the recording did not start");
            return;
        }
        runEventLoopUntil([] { return false; }, takeLength);
        const auto again = std::chrono::steady_clock::now();
        if (!pressChord() || !releaseChordAfterTheHold(again) ||
            !rig().target->waitForPastes(pastes + 1, 30s)) {
            fail("the second tap delivered nothing");
            return;
        }
    }
}
BENCHMARK(BM_ChordPressUntilThePillIsMapped)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(10))
    ->Unit(benchmark::kMillisecond);

// One launch of the program with arguments in the session's environment,
// until it exits.
void launchUntilExit(benchmark::State& state, const QStringList& arguments) {
    if (!rig().isReady()) {
        state.SkipWithError(rig().session.failure().toStdString().c_str());
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), rig().session.displayName());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                       QString::fromStdString(rig().session.sway().runtimeFolder().string()));
    for (auto _ : state) {
        QProcess launch;
        launch.setProcessEnvironment(environment);
        launch.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), arguments);
        if (!launch.waitForFinished(10'000) || launch.exitCode() != 0) {
            state.SkipWithError("the launch failed");
            return;
        }
    }
}

void BM_HotkeyReleaseHandedOver(benchmark::State& state) {
    launchUntilExit(state, {QStringLiteral("--hotkey"), QStringLiteral("release")});
}
BENCHMARK(BM_HotkeyReleaseHandedOver)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(30))
    ->Unit(benchmark::kMillisecond);

void BM_LinkHandedOver(benchmark::State& state) {
    launchUntilExit(state, {QStringLiteral("dantrel://other")});
}
BENCHMARK(BM_LinkHandedOver)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(30))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Settings, data and temporary files of this run stay in its own folder.
    const dantrel::test::TestEnvironment environment;
    QCoreApplication application(argc, argv);
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    Rig sessionRig;
    runningRig = &sessionRig;
    return dantrel::bench::BenchmarkRun::runSelected();
}
