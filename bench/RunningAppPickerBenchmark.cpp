// How long the application picker takes to list what runs: the window
// manager's client list read and every window named (X11RunningApplications),
// each application described from the installed desktop entries, sorted and
// made unique (RunningAppCatalog), with 60 client windows on an X server of
// the benchmark's own (Xvfb) and 400 desktop entries in the XDG data folders.
// Opening the picker must list them within 100 ms. Beside it: the same
// client list read by `xprop -root _NET_CLIENT_LIST`, a new process that
// reads one property.

#include "Support/BenchmarkRun.h"
#include "Support/PrivateXServer.h"
#include "Support/X11TestWindows.h"
#include "VelmoraCore/Platform/X11/X11RunningApplications.h"
#include "VelmoraCore/System/Apps/DesktopEntryLookup.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace velmora {
namespace {

constexpr int clientWindows = 60;
constexpr int desktopEntries = 400;

struct Desktop {
    dantrel::test::PrivateXServer server;
    dantrel::test::X11TestWindows windows{server.displayName()};
    QTemporaryDir data;

    Desktop() {
        QList<unsigned long> clients;
        for (int index = 0; index < clientWindows; ++index) {
            const QByteArray number = QByteArray::number(index % 40);
            const unsigned long window = windows.makeWindow();
            windows.setClass(window, "app" + number, "App" + number);
            if (index % 2 == 0) {
                windows.setText(window, "_GTK_APPLICATION_ID", "UTF8_STRING",
                                "org.example.App" + number);
            }
            windows.setAtoms(window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_NORMAL"});
            windows.setNumber(window, "_NET_WM_PID", "CARDINAL", 1000 + index);
            clients.append(window);
        }
        windows.setNumbers(windows.rootWindow(), "_NET_CLIENT_LIST", "WINDOW", clients);
        const QString applications = data.filePath(QStringLiteral("applications"));
        QDir().mkpath(applications);
        for (int index = 0; index < desktopEntries; ++index) {
            const QByteArray number = QByteArray::number(index);
            QFile entry(applications + QStringLiteral("/org.example.App%1.desktop").arg(index));
            entry.open(QIODevice::WriteOnly);
            entry.write("[Desktop Entry]\nType=Application\nName=Application " + number +
                        "\nName[de]=Anwendung " + number + "\nExec=app" + number + " %U\nIcon=app" +
                        number + "\nStartupWMClass=Class" + number + "\nCategories=Utility;\n");
        }
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qputenv("XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toUtf8());
    }
};

Desktop& desktop() {
    static Desktop instance;
    return instance;
}

void BM_ListRunningApps(benchmark::State& state) {
    Desktop& bench = desktop();
    qsizetype listed = 0;
    for (auto _ : state) {
        DesktopEntryLookup entries;
        const QList<RunningAppRecord> records = RunningAppCatalog::records(
            X11RunningApplications::read(bench.server.displayName()), entries);
        listed = records.size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["apps"] = static_cast<double>(listed);
}
BENCHMARK(BM_ListRunningApps)->Unit(benchmark::kMillisecond);

void BM_XpropClientList(benchmark::State& state) {
    Desktop& bench = desktop();
    for (auto _ : state) {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-display"), bench.server.displayName(),
                     QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
        xprop.waitForFinished(10'000);
        benchmark::DoNotOptimize(xprop.readAllStandardOutput());
    }
}
BENCHMARK(BM_XpropClientList)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
