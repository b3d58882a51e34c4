// Launching the tray application: from the start of the process to its tray
// icon asking to dock and Alt+Space grabbed, on a private Xvfb with a small
// tray, beside a minimal Qt program that only docks a tray icon. After each
// launch the program idles (no model loaded, no window open) for the
// benchmark's argument in seconds, after three seconds to settle: its
// resident, proportional and private anonymous sizes at the end and the CPU
// time it used in that window are reported. The 60 s rows are the idle cost; with
// DANTREL_BENCH_FORMER_PROGRAM naming another build of the program, that one
// is measured beside them in the same run.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/FakeSystemTray.h"
#include "Support/PrivateXServer.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int grabError = 0;
int noteError(Display*, XErrorEvent* event) {
    grabError = event->error_code;
    return 0;
}

// Another client holds Alt+Space: this one's grab is refused.
bool altSpaceHeld(Display* display) {
    grabError = 0;
    const Window root = DefaultRootWindow(display);
    const int space = XKeysymToKeycode(display, XK_space);
    XGrabKey(display, space, Mod1Mask, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (grabError == BadAccess) {
        return true;
    }
    XUngrabKey(display, space, Mod1Mask, root);
    XSync(display, False);
    return false;
}

// A "Label:   123 kB" line of a file under /proc/<pid>/, in megabytes.
double megabytesFrom(qint64 pid, const std::string& file, const std::string& label) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(label, 0) == 0) {
            std::istringstream fields(line.substr(label.size()));
            double kilobytes = 0;
            fields >> kilobytes;
            return kilobytes / 1024.0;
        }
    }
    return 0;
}

double cpuMilliseconds(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0;
    unsigned long long system = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) {
            user = std::stoull(field);
        } else if (index == 15) {
            system = std::stoull(field);
        }
    }
    return 1000.0 * static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void launch(benchmark::State& state, const QString& program, bool waitForHotkey) {
    using dantrel::bench::BenchmarkRun;
    const auto idleWindow = BenchmarkRun::wait(std::chrono::seconds(state.range(0)));
    const dantrel::test::PrivateXServer server;
    qputenv("DISPLAY", server.displayName().toLocal8Bit());
    const dantrel::bench::BenchmarkFolder folder("dantrel-tray-launch");
    const std::string root = folder.path().string();
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const std::string path = root + "/" + variable;
        std::filesystem::create_directories(path);
        setenv(variable, path.c_str(), 1);
    }
    {
        velmora::UserDefaultsStore settings(velmora::UserDefaultsStore::standardFilePath());
        settings.setBoolean(QString(velmora::AppPreferencesKeys::hasCompletedOnboarding), true);
        settings.setString(QString(velmora::AppPreferencesKeys::onboardedProductSeries),
                           QStringLiteral("1.0"));
        settings.setBoolean(QString(velmora::AppPreferencesKeys::openMainWindowOnLaunch), false);
    }
    Display* display = XOpenDisplay(nullptr);
    XSetErrorHandler(noteError);
    double resident = 0;
    double proportional = 0;
    double anonymous = 0;
    double idleCpu = 0;
    for (auto _ : state) {
        const dantrel::test::FakeSystemTray tray;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("com.dantrel.AppDelegate.info=true"));
        process.setProcessEnvironment(environment);
        const auto start = Clock::now();
        process.start(program, {});
        process.waitForStarted();
        bool ready = tray.waitForDockRequest(20s).has_value();
        // The program's own report that its grabs are in place; asking the
        // server with a grab of one's own would take the keys from it.
        QByteArray output;
        while (ready && waitForHotkey && !output.contains("global hotkey active")) {
            process.waitForReadyRead(5);
            output += process.readAll();
            ready = Clock::now() - start < 20s;
        }
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        if (!ready) {
            state.SkipWithError("the program did not dock or grab its hotkey");
            process.kill();
            process.waitForFinished(15'000);
            break;
        }
        state.PauseTiming();
        std::this_thread::sleep_for(BenchmarkRun::wait(3s));
        const double cpuBefore = cpuMilliseconds(process.processId());
        std::this_thread::sleep_for(idleWindow);
        idleCpu = cpuMilliseconds(process.processId()) - cpuBefore;
        resident = megabytesFrom(process.processId(), "status", "VmRSS:");
        proportional = megabytesFrom(process.processId(), "smaps_rollup", "Pss:");
        anonymous = megabytesFrom(process.processId(), "smaps_rollup", "Anonymous:");
        const bool hotkeyHeld = !waitForHotkey || altSpaceHeld(display);
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        process.waitForFinished(15'000);
        state.ResumeTiming();
        if (!hotkeyHeld) {
            state.SkipWithError("Alt+Space is not held");
            break;
        }
    }
    XCloseDisplay(display);
    state.counters["resident_MB"] = resident;
    state.counters["proportional_MB"] = proportional;
    state.counters["anonymous_MB"] = anonymous;
    state.counters["idle_cpu_ms"] = idleCpu;
}

void BM_MinimalTrayProgramDocks(benchmark::State& state) {
    launch(state, QStringLiteral(DANTREL_BENCH_DIR "/MinimalTrayProgram"), false);
}

void BM_DantrelDocksAndGrabsHotkey(benchmark::State& state) {
    launch(state, QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), true);
}

// Another build of the program, named by DANTREL_BENCH_FORMER_PROGRAM.
void BM_FormerDantrel(benchmark::State& state) {
    const QString program = qEnvironmentVariable("DANTREL_BENCH_FORMER_PROGRAM");
    if (program.isEmpty()) {
        dantrel::bench::BenchmarkRun::skip(state, "DANTREL_BENCH_FORMER_PROGRAM names no program");
        return;
    }
    launch(state, program, true);
}

// A program's launch: docked three times with a 5 s idle window, then
// idling once for 60 s. A smoke run, in which every wait is short, leaves
// out the idle row (the same launch again).
void registerLaunches(const char* docks, const char* idles, void (*launcher)(benchmark::State&)) {
    using dantrel::bench::BenchmarkRun;
    benchmark::RegisterBenchmark(docks, launcher)
        ->Arg(5)
        ->UseManualTime()
        ->Iterations(BenchmarkRun::iterations(3))
        ->Unit(benchmark::kMillisecond);
    if (BenchmarkRun::isSmoke()) {
        return;
    }
    benchmark::RegisterBenchmark(idles, launcher)
        ->Arg(60)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// The former build is left out of a smoke run unless
// DANTREL_BENCH_FORMER_PROGRAM names one.
void registerBenchmarks() {
    registerLaunches("BM_MinimalTrayProgramDocks", "BM_MinimalTrayProgramIdles",
                     BM_MinimalTrayProgramDocks);
    registerLaunches("BM_DantrelDocksAndGrabsHotkey", "BM_DantrelIdles",
                     BM_DantrelDocksAndGrabsHotkey);
    if (!dantrel::bench::BenchmarkRun::isSmoke() ||
        qEnvironmentVariableIsSet("DANTREL_BENCH_FORMER_PROGRAM")) {
        registerLaunches("BM_FormerDantrel", "BM_FormerDantrelIdles", BM_FormerDantrel);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    registerBenchmarks();
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
