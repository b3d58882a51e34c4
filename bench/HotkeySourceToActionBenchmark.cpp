// How long a hotkey source's event takes to become a recording action, on
// each road, through the program's own hotkey stack (the hotkey service, the
// interaction coordinator and a recording that writes its actions down; the
// test tree's GlobalHotkeyStack), with Toggle as the behaviour so that a
// press acts at once:
// - the X11 key grab: Alt+Space pressed with XTest on a private Xvfb, with a
//   focused window;
// - the GlobalShortcuts portal: the tests' backend emits Activated behind
//   the real xdg-desktop-portal frontend on a bus of the benchmark's own;
// - the compositor's key binding: the word a later launch handed over,
//   given to the source as the single-instance server does
//   (CompositorHotkeyRoadBenchmark times the launch and the socket).
// Each iteration ends when the recording has its toggle.

#include "Support/BenchmarkRun.h"
#include "Support/Desktop/FakeGlobalShortcutsBackend.h"
#include "Support/Desktop/PrivatePortalBus.h"
#include "Support/Desktop/X11KeyboardSession.h"
#include "Support/PrivateXServer.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Platform/Compositor/CompositorCommandHotkeySource.h"
#include "VelmoraCore/Platform/Portal/DesktopPortalFrontend.h"
#include "VelmoraCore/Platform/Portal/GlobalShortcutsHotkeySource.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"
#include "VelmoraCoreTests/Platform/GlobalHotkeyStack.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;
using velmora::test::GlobalHotkeyStack;

// Runs the event loop without a pause until the stack has one more call.
bool waitForAction(GlobalHotkeyStack& stack, qsizetype before) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (stack.calls.size() <= before) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

velmora::GlobalHotkeyChord recordingChordOf(GlobalHotkeyStack& stack) {
    const velmora::ShortcutConfiguration recording =
        stack.service().hotkeyShortcutRoutingCoordinatorStore().coordinator()->recordingConfig();
    return {recording.keyCode, recording.modifiers, false};
}

void BM_X11GrabPressToAction(benchmark::State& state) {
    const dantrel::test::PrivateXServer server;
    velmora::test::X11KeyboardSession keyboard(server.displayName());
    GlobalHotkeyStack stack(server.displayName());
    stack.setBehavior(velmora::HotkeyInteractionBehavior::toggle);
    stack.service().setupGlobalHotkey();
    if (!server.isRunning() || !keyboard.isOpen() ||
        !stack.service().hotkeyEventTapCoordinator().hasInstallation()) {
        state.SkipWithError("no X server or no grab");
        return;
    }
    keyboard.press("Alt_L");
    for (auto _ : state) {
        const qsizetype before = stack.calls.size();
        keyboard.press("space");
        if (!waitForAction(stack, before)) {
            state.SkipWithError("the press reached no action");
            return;
        }
        state.PauseTiming();
        keyboard.release("space");
        GlobalHotkeyStack::settle();
        state.ResumeTiming();
    }
    keyboard.release("Alt_L");
}
BENCHMARK(BM_X11GrabPressToAction)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(200))
    ->Unit(benchmark::kMicrosecond);

void BM_PortalActivatedToAction(benchmark::State& state) {
    velmora::test::PrivatePortalBus bus(QStringLiteral("dantrelhotkeybench"),
                                        velmora::test::PrivatePortalBus::Backend::globalShortcuts);
    velmora::test::FakeGlobalShortcutsBackend backend(bus);
    QDBusConnection connection = bus.connect();
    velmora::DesktopPortalFrontend frontend(connection, velmora::AppBranding::desktopApplicationId);
    std::shared_ptr<velmora::GlobalShortcutsHotkeySource> source;
    GlobalHotkeyStack stack(QString(), velmora::AppHotkeyEventTapCoordinator::sourceInstallation(
                                           [&] { return source; }));
    source = std::make_shared<velmora::GlobalShortcutsHotkeySource>(
        frontend, stack.clock(), [&] { return recordingChordOf(stack); },
        &velmora::AppStoreHotkeyTranslation::portalBindingOf, [](const QString&) {},
        velmora::GlobalShortcutsHotkeySource::Config{});
    stack.setBehavior(velmora::HotkeyInteractionBehavior::toggle);
    stack.service().setupGlobalHotkey();
    QString session;
    dantrel::test::runEventLoopUntil([&] {
        for (const auto& call : backend.callsOf(QStringLiteral("BindShortcuts"))) {
            if (call.sessionPath.endsWith(
                    u'/' + velmora::GlobalShortcutsHotkeySource::Config{}.hotkeysSessionToken)) {
                session = call.sessionPath;
            }
        }
        return !session.isEmpty() &&
               source->state() == velmora::GlobalShortcutsHotkeySource::State::bound;
    });
    if (session.isEmpty()) {
        state.SkipWithError(bus.failure().isEmpty() ? "the portal bound nothing"
                                                    : bus.failure().toStdString().c_str());
        return;
    }
    const QString recording = velmora::AppStoreHotkeyCoordinator::recordingShortcutIdOf(
        velmora::AppStoreHotkeyTranslation::portalBindingOf(recordingChordOf(stack)).trigger);
    std::uint64_t timestamp = 1000;
    for (auto _ : state) {
        const qsizetype before = stack.calls.size();
        backend.emitActivated(session, recording, timestamp += 100);
        if (!waitForAction(stack, before)) {
            state.SkipWithError("the activation reached no action");
            return;
        }
        state.PauseTiming();
        backend.emitDeactivated(session, recording, timestamp += 50);
        dantrel::test::runEventLoopUntil([&] { return !source->isRecordingHotkeyDown(); });
        GlobalHotkeyStack::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PortalActivatedToAction)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(200))
    ->Unit(benchmark::kMicrosecond);

void BM_CompositorCommandToAction(benchmark::State& state) {
    std::shared_ptr<velmora::CompositorCommandHotkeySource> source;
    GlobalHotkeyStack stack(QString(), velmora::AppHotkeyEventTapCoordinator::sourceInstallation(
                                           [&] { return source; }));
    source = std::make_shared<velmora::CompositorCommandHotkeySource>(
        [&] { return recordingChordOf(stack); });
    stack.setBehavior(velmora::HotkeyInteractionBehavior::toggle);
    stack.service().setupGlobalHotkey();
    for (auto _ : state) {
        const qsizetype before = stack.calls.size();
        if (!source->receive(velmora::HotkeyCommand::press) || !waitForAction(stack, before)) {
            state.SkipWithError("the press reached no action");
            return;
        }
        state.PauseTiming();
        source->receive(velmora::HotkeyCommand::release);
        GlobalHotkeyStack::settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CompositorCommandToAction)
    ->UseRealTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(200))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (!dantrel::bench::BenchmarkRun::initialize(argc, argv)) {
        return 1;
    }
    return dantrel::bench::BenchmarkRun::runSelected();
}
