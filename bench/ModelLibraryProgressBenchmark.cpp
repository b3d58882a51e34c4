// The local model library while a Whisper model downloads: the model manager
// publishes its progress on every network read, hundreds of times a second,
// and the shown page answers each change by moving its row's bar and its
// card's footer, never by rebuilding. Each change must cost well under
// 0.2 ms of the GUI thread. The download comes from a server in this process
// that trickles a body on every turn of the event loop; the time measured is
// the page's own handling of each change and the repaint it asks for
// (between the manager's signal and the page's answer to it), next to bare
// QProgressBar::setValue calls with theirs.

#include "Support/BenchmarkRun.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Views/Settings/Speech/ModelSettingsView.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressBar>
#include <QScrollArea>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr int changes = 10'000;
constexpr int chunkBytes = 256;

// Answers one request with the headers of a body of `total` bytes, then
// sends a small piece of it on every turn of the event loop.
class TrickleServer {
public:
    explicit TrickleServer(qint64 total) : total_(total) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            client_ = server_.nextPendingConnection();
            QObject::connect(client_, &QTcpSocket::readyRead, [this] {
                client_->readAll();
                if (!timer_.isActive()) {
                    client_->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Length: ") +
                                   QByteArray::number(total_) +
                                   QByteArrayLiteral("\r\nContent-Type: "
                                                     "application/octet-stream\r\n\r\n"));
                    timer_.start(0);
                }
            });
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (client_ != nullptr && client_->bytesToWrite() < chunkBytes * 4) {
                client_->write(QByteArray(chunkBytes, 'x'));
            }
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

private:
    const qint64 total_;
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;
    QTimer timer_;
};

void BM_ModelLibraryProgressChange(benchmark::State& state) {
    BootTimeClock machineClock;
    const WhisperModel model = *WhisperModelCatalog::model(QStringLiteral("ggml-large-v3"));
    TrickleServer server(model.sizeBytes);
    QTemporaryDir folder;
    BootTimeClock clock;
    WhisperModelManager::Environment environment;
    environment.clock = &clock;
    environment.defaults =
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
    environment.modelsDirectory = folder.filePath(QStringLiteral("Models"));
    environment.modelHubBase = server.base();
    environment.freeSpaceProbe = [](const QString&) -> std::optional<qint64> {
        return qint64{1} << 42;
    };
    WhisperModelManager manager(environment);

    // Connected around the page's own connection, so the time between the
    // two is the page's handling of the change.
    Clock::time_point started;
    std::chrono::duration<double> handling{};
    int seen = 0;
    QObject::connect(&manager, &WhisperModelManager::downloadProgressChanged,
                     [&] { started = Clock::now(); });
    QScrollArea window;
    window.setWidgetResizable(true);
    auto* page = new ModelSettingsView(manager, {.clock = &machineClock});
    window.setWidget(page);
    QObject::connect(&manager, &WhisperModelManager::downloadProgressChanged, [&] {
        // The repaint of what changed belongs to the change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        handling = Clock::now() - started;
        ++seen;
    });
    window.resize(960, 900);
    window.show();
    QCoreApplication::processEvents();

    manager.downloadModel(model);
    for (auto _ : state) {
        const int before = seen;
        while (seen == before) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        state.SetIterationTime(handling.count());
    }
    manager.cancelDownload(model);
    QCoreApplication::processEvents();
    state.counters["budget ms"] = 0.2;
}
BENCHMARK(BM_ModelLibraryProgressChange)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(changes))
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_BareProgressBarSetValue(benchmark::State& state) {
    QProgressBar bar;
    bar.setRange(0, 1000);
    bar.resize(44, 6);
    bar.show();
    QCoreApplication::processEvents();
    int value = 0;
    for (auto _ : state) {
        bar.setValue(++value % 1000);
        QCoreApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_BareProgressBarSetValue)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(changes))
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Widgets drawn into an off-screen backing store need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyDesignSystem(application);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
