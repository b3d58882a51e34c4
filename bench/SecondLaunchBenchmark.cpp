// A second launch with one link: from the start of the process until it has
// handed the link to the running instance and exited, beside starting and
// ending a bare QCoreApplication (this program run with --bare), the floor
// any Qt program pays, and beside `dantrel --hotkey release` handed to an
// instance whose hotkey comes from the compositor's key binding (a Wayland
// session's). The running instance is the real program on a private Xvfb,
// with its own settings and runtime folder.

#include "Support/BenchmarkRun.h"
#include "Support/BenchmarkSupport.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivateXServer.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void timeLaunches(benchmark::State& state, const QString& program, const QStringList& arguments) {
    for (auto _ : state) {
        QProcess process;
        const auto start = Clock::now();
        process.start(program, arguments);
        const bool finished =
            process.waitForFinished(dantrel::test::loadScaledMilliseconds(10'000));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!finished || process.exitCode() != 0) {
            state.SkipWithError("the launch failed");
            process.kill();
            process.waitForFinished();
        }
    }
}

void BM_BareQCoreApplication(benchmark::State& state) {
    timeLaunches(state, QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")});
}
BENCHMARK(BM_BareQCoreApplication)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->Unit(benchmark::kMillisecond);

// Runs the real program as the instance (on a Wayland session's hotkey road
// when asked) and times the launches with these arguments against it.
void timeLaunchesAgainstInstance(benchmark::State& state, const QStringList& arguments,
                                 bool waylandSession) {
    const dantrel::test::PrivateXServer server;
    qputenv("DISPLAY", server.displayName().toLocal8Bit());
    const dantrel::bench::BenchmarkFolder folder("dantrel-second-launch");
    const std::string root = folder.path().string();
    for (const char* variable :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const std::string path = root + "/" + variable;
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), 0700);
        setenv(variable, path.c_str(), 1);
    }
    {
        velmora::UserDefaultsStore settings(velmora::UserDefaultsStore::standardFilePath());
        settings.setBoolean(QString(velmora::AppPreferencesKeys::hasCompletedOnboarding), true);
        settings.setString(QString(velmora::AppPreferencesKeys::onboardedProductSeries),
                           QStringLiteral("1.0"));
        settings.setBoolean(QString(velmora::AppPreferencesKeys::openMainWindowOnLaunch), false);
    }
    const QString program = QStringLiteral(DANTREL_BUILD_DIR "/dantrel");
    QProcess instance;
    if (waylandSession) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        instance.setProcessEnvironment(environment);
    }
    instance.setStandardOutputFile(QProcess::nullDevice());
    // Kept to say why, should the instance not come up.
    const QString log = QString::fromStdString(root + "/instance.log");
    instance.setStandardErrorFile(log);
    instance.start(program, {});
    const QString socket = QString::fromStdString(
        velmora::SingleInstanceGuard::Location::standard().value().socketPath().string());
    const auto deadline = Clock::now() + dantrel::test::loadScaled(30s);
    while (!QFileInfo::exists(socket) && Clock::now() < deadline &&
           instance.state() != QProcess::NotRunning) {
        std::this_thread::sleep_for(10ms);
    }
    if (!QFileInfo::exists(socket)) {
        QFile logFile(log);
        const QByteArray said =
            logFile.open(QIODevice::ReadOnly) ? logFile.readAll().right(2000) : QByteArray();
        const std::string reason =
            (instance.state() == QProcess::NotRunning
                 ? "the instance exited with " + std::to_string(instance.exitCode()) +
                       " before it listened"
                 : std::string("the instance did not start")) +
            ": " + said.toStdString();
        state.SkipWithError(reason.c_str());
    } else {
        timeLaunches(state, program, arguments);
    }
    ::kill(static_cast<pid_t>(instance.processId()), SIGTERM);
    instance.waitForFinished(dantrel::test::loadScaledMilliseconds(15'000));
}

void BM_SecondLaunchHandsOverOneLink(benchmark::State& state) {
    // A link the instance refuses with one log line and nothing else.
    timeLaunchesAgainstInstance(state, {QStringLiteral("dantrel://benchmark")}, false);
}
BENCHMARK(BM_SecondLaunchHandsOverOneLink)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->Unit(benchmark::kMillisecond);

void BM_HotkeyReleaseHandedToTheInstance(benchmark::State& state) {
    // A release without a press: handed over and acknowledged, and nothing
    // starts, so every iteration finds the instance idle.
    timeLaunchesAgainstInstance(state, {QStringLiteral("--hotkey"), QStringLiteral("release")},
                                true);
}
BENCHMARK(BM_HotkeyReleaseHandedToTheInstance)
    ->UseManualTime()
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) {
        const QCoreApplication bare(argc, argv);
        return 0;
    }
    QCoreApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
