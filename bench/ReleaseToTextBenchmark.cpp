// How long a user waits for their words: from the release of the held
// recording chord until the text arrives in the focused native window, on
// the two Wayland desktops the suite runs for real.
// - KDE Plasma 5.27 (the test tree's KdeDictationSession): the real KWin
//   fires the portal's shortcut, the instance transcribes and pastes through
//   the desktop's remote input. KDE's ask-once dialog comes at the first
//   paste of the run: a dictation before the timing answers it.
// - sway (SwayHotkeySession): sway's own binding runs `dantrel --hotkey
//   release`, the instance pastes over the data-control clipboard and its
//   virtual keyboard.
// Push-to-talk: each chord is held past the hold threshold. The time runs
// from the moment the release is sent until the window reports the paste,
// seen on a 2 ms poll; the generated model hears " hello".

#include "Support/BenchmarkRun.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/Kde/KdeDictationSession.h"
#include "Support/PulseTestSource.h"
#include "Support/TestEnvironment.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

const QString targetAppId = QStringLiteral("org.dantrel.WaylandTestTarget");

// What a dictation on one desktop is made of.
struct Desktop {
    std::function<bool()> press;
    std::function<bool()> recordingStarted;
    std::function<bool()> release;
    // Called while waiting for the text: answers a dialog of the desktop's.
    std::function<void()> answerDialogs = [] {
    };
};

// One held dictation; the seconds from the release until its text, or none
// when a step failed.
std::optional<double> dictate(const Desktop& desktop, dantrel::test::WaylandTestTarget& target) {
    const qsizetype pastes = target.pastes().size();
    if (!desktop.press() || !runEventLoopUntil(desktop.recordingStarted, 20s)) {
        return std::nullopt;
    }
    runEventLoopUntil([] { return false; }, 1s);
    const auto released = std::chrono::steady_clock::now();
    if (!desktop.release() || !runEventLoopUntil(
                                  [&] {
                                      desktop.answerDialogs();
                                      return target.pastes().size() > pastes;
                                  },
                                  60s)) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
}

void measure(benchmark::State& state, const Desktop& desktop,
             dantrel::test::WaylandTestTarget& target) {
    for (auto _ : state) {
        const std::optional<double> seconds = dictate(desktop, target);
        if (!seconds) {
            state.SkipWithError("the dictation delivered no text");
            return;
        }
        state.SetIterationTime(*seconds);
        // The pill of the last dictation goes before the next press.
        runEventLoopUntil([] { return false; }, 1s);
    }
}

void BM_KdeReleaseUntilTextArrives(benchmark::State& state) {
    using dantrel::test::KdeDictationSession;
    KdeDictationSession session;
    if (!session.isRunning()) {
        state.SkipWithError(session.failure().toStdString().c_str());
        return;
    }
    dantrel::test::WaylandTestTarget target(session.kwin().clientEnvironment(), targetAppId);
    if (!target.waitUntilFocused()) {
        state.SkipWithError("the target window got no focus");
        return;
    }
    int started = 0;
    Desktop desktop{
        [&] { return session.pressRecordingChord(); },
        [&] { return session.log().count(KdeDictationSession::recordingStartedLine) > started; },
        [&] {
            ++started;
            return session.releaseRecordingChord();
        }};
    desktop.answerDialogs = [&] {
        session.acceptRemoteControlDialog();
    };
    if (!dictate(desktop, target)) {
        state.SkipWithError("the first dictation delivered no text");
        return;
    }
    measure(state, desktop, target);
}
// KDE's rig needs its packages and an app scope, which only root or a
// delegated cgroup tree can make; where it cannot run, as where its test
// skips, the benchmark is left out and says why.
void registerKdeBenchmark() {
    using dantrel::test::KdeDictationSession;
    if (const QString why = KdeDictationSession::unavailability(); !why.isEmpty()) {
        std::fprintf(stderr, "BM_KdeReleaseUntilTextArrives left out: %s\n", qUtf8Printable(why));
        return;
    }
    benchmark::RegisterBenchmark("BM_KdeReleaseUntilTextArrives", BM_KdeReleaseUntilTextArrives)
        ->UseManualTime()
        ->Iterations(dantrel::bench::BenchmarkRun::iterations(10))
        ->Unit(benchmark::kMillisecond);
}

void BM_SwayReleaseUntilTextArrives(benchmark::State& state) {
    using dantrel::test::SwayHotkeySession;
    if (!dantrel::test::HeadlessSway::isInstalled()) {
        state.SkipWithError("sway is not installed");
        return;
    }
    // A microphone whose tone flows from a take's first moment: the session's
    // own renders two seconds at a time, so a short take on a busy machine
    // may hold no audio at all.
    const std::unique_ptr<dantrel::test::PulseTestSource> microphone =
        dantrel::test::PulseTestSource::steadySine();
    const SwayHotkeySession session(velmora::HotkeyInteractionBehavior::automatic, [&] {
        dantrel::test::storeDictatingInstanceSettings(velmora::HotkeyInteractionBehavior::automatic,
                                                      *microphone, false);
    });
    if (!session.isRunning()) {
        state.SkipWithError(session.failure().toStdString().c_str());
        return;
    }
    dantrel::test::WaylandTestTarget target(session.sway(), targetAppId);
    dantrel::test::UserChordKeyboard keyboard(session.sway());
    if (!target.waitUntilFocused() || !keyboard.isOpen()) {
        state.SkipWithError("the target window got no focus");
        return;
    }
    int started = 0;
    const Desktop desktop{
        [&] { return keyboard.pressAltSpace(); },
        [&] { return session.log().count(SwayHotkeySession::recordingStartedLine) > started; },
        [&] {
            ++started;
            return keyboard.releaseAltSpace();
        }};
    measure(state, desktop, target);
}
BENCHMARK(BM_SwayReleaseUntilTextArrives)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(10))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Settings, data and temporary files of this run stay in its own folder.
    const dantrel::test::TestEnvironment environment;
    QCoreApplication application(argc, argv);
    registerKdeBenchmark();
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
