// How long showPill() takes to put the recording pill on screen: from the
// call until the X server reports the window viewable, on an X server of the
// benchmark's own (Xvfb). The program prepares the pill at its first idle
// moment after launch (prepareWindow(), off the tray launch's critical path):
// that preparation, the first in this process and so carrying the one-time
// start-up of fonts and the window system, is measured first. The first show
// of a prepared controller must stay under 50 ms; a show of the built window,
// after it faded out, under 5 ms.

#include "Support/BenchmarkRoot.h"
#include "Support/BenchmarkRun.h"
#include "Support/ManualClock.h"
#include "Support/PrivateXServer.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Services/Desktop/FloatingWindowHints.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Velmora/Views/RecordingPill/RecordingPillWindowController.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// An application state over settings and a library in the temporary folder.
struct Workbench {
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folder().filePath(QStringLiteral("settings.json")));
    AppPreferences preferences{defaults};
    DiagnosticsStore diagnostics{defaults};
    dantrel::test::ManualClock clock;
    std::unique_ptr<WhisperModelManager> models;
    BootTimeClock libraryClock;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::unique_ptr<TranscriptionHistoryManager> history;
    // The program's own services for what the state is not handed here.
    std::unique_ptr<ApplicationServices> root;
    std::unique_ptr<AppState> state;

    Workbench() {
        WhisperModelManager::Environment modelEnvironment;
        modelEnvironment.defaults = defaults;
        modelEnvironment.modelsDirectory = folder().filePath(QStringLiteral("Models"));
        modelEnvironment.clock = &clock;
        models = std::make_unique<WhisperModelManager>(modelEnvironment);
        const std::filesystem::path support =
            folder().filePath(QStringLiteral("Support")).toStdString();
        retained = std::make_shared<RetainedRecordingStore>(FileOperations::standard(),
                                                            support / "RetainedRecordings",
                                                            [] { return std::nullopt; });
        TranscriptionHistoryManager::Dependencies library{.clock = libraryClock};
        library.fileOperations = FileOperations::standard();
        library.store = LibraryStore::openPersistent(support / "VelmoraHistory.store",
                                                     *FileOperations::standard())
                            .store;
        library.retainedRecordingStore = retained;
        library.dataLocations = VelmoraDataLocations::make(support, FileOperations::standard());
        library.learnCorrection = [](const QString&, const QString&) {
        };
        history = std::make_unique<TranscriptionHistoryManager>(std::move(library));
        root = dantrel::bench::benchmarkRoot(defaults, &clock);
        AppState::Environment environment = root->stateServices();
        environment.modelManager = models.get();
        environment.diagnosticsStore = &diagnostics;
        environment.clock = &clock;
        environment.playSound = [](SoundEffect) {
        };
        state = std::make_unique<AppState>(preferences, retained, *history, environment);
        state->setRecordingState(RecordingState::starting());
    }

    RecordingPillWindowController::Environment pillEnvironment() {
        RecordingPillWindowController::Environment environment;
        environment.clock = &clock;
        environment.windowHints = FloatingWindowHints::standard();
        environment.desktop = DesktopActions::standard();
        return environment;
    }
};

Workbench& workbench() {
    static Workbench bench;
    return bench;
}

bool isViewable(Display* display, unsigned long window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

// Shows the pill and waits until the server has mapped it; the seconds taken.
double timeShow(RecordingPillWindowController& controller, Display* display) {
    const Clock::time_point start = Clock::now();
    controller.showPill();
    const unsigned long window = controller.window()->winId();
    QCoreApplication::processEvents();
    while (!isViewable(display, window) && Clock::now() - start < std::chrono::seconds(5)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void fadeOut(RecordingPillWindowController& controller, Display* display) {
    controller.hidePill();
    workbench().clock.advance(std::chrono::milliseconds(400));
    const unsigned long window = controller.window()->winId();
    const Clock::time_point start = Clock::now();
    while (isViewable(display, window) && Clock::now() - start < std::chrono::seconds(5)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// The idle-time preparation after launch, the first window work of the
// process.
void BM_PreparePillAfterLaunch(benchmark::State& benchmarkState) {
    for (auto _ : benchmarkState) {
        RecordingPillWindowController controller(*workbench().state, {},
                                                 workbench().pillEnvironment());
        const Clock::time_point start = Clock::now();
        controller.prepareWindow();
        benchmarkState.SetIterationTime(
            std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_PreparePillAfterLaunch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ShowPillFirstTime(benchmark::State& benchmarkState) {
    Display* display = XOpenDisplay(nullptr);
    for (auto _ : benchmarkState) {
        RecordingPillWindowController controller(*workbench().state, {},
                                                 workbench().pillEnvironment());
        controller.prepareWindow();
        benchmarkState.SetIterationTime(timeShow(controller, display));
        fadeOut(controller, display);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_ShowPillFirstTime)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ShowPillAgain(benchmark::State& benchmarkState) {
    Display* display = XOpenDisplay(nullptr);
    RecordingPillWindowController controller(*workbench().state, {}, workbench().pillEnvironment());
    timeShow(controller, display);
    fadeOut(controller, display);
    for (auto _ : benchmarkState) {
        benchmarkState.SetIterationTime(timeShow(controller, display));
        fadeOut(controller, display);
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_ShowPillAgain)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    // Settings, data and temporary files of this run stay in its own folder.
    const QByteArray root = velmora::folder().path().toUtf8();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        setenv(variable, root.constData(), 1);
    }
    const dantrel::test::PrivateXServer server;
    if (!server.isRunning()) {
        return 1;
    }
    setenv("DISPLAY", server.displayName().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
