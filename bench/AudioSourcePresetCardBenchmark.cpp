// The preset card of the Audio Devices workspace during a test capture of an
// eight-channel interface: the diagnostics session publishes a snapshot for
// every 1024-frame buffer, about 47 a second at 48 kHz, and the card shows
// each one (status, detail and eight meters), then paints. One update must
// cost well under 2 ms of the GUI thread, far inside the 16.7 ms of a frame.
// The card sits in a window as in the workspace, with its shadow behind it;
// measured with and without the paint that follows the update on screen.

#include "Support/BenchmarkRun.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Views/AudioSources/AudioSourcePresetCard.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace velmora;

constexpr int channelCount = 8;

AudioInputSourceDevice interface() {
    return AudioInputSourceDevice{9,
                                  QStringLiteral("alsa_input.usb-Focusrite_Scarlett"),
                                  QStringLiteral("alsa_input.usb-Focusrite_Scarlett"),
                                  QStringLiteral("Scarlett 18i8"),
                                  channelCount,
                                  true,
                                  false};
}

// The snapshot of buffer `n`: levels that move from buffer to buffer, with
// channels turning active, silent and clipping under a steady verdict.
AudioSourceDiagnosticsSnapshot snapshot(int n) {
    AudioSourceDiagnosticsSnapshot result;
    result.sourceName = QStringLiteral("Scarlett 18i8");
    result.intent = AudioCaptureIntent::dictation;
    result.health = AudioSourceHealth::ready();
    for (int channel = 1; channel <= channelCount; ++channel) {
        const float peak = static_cast<float>(0.5 + 0.5 * std::sin(0.37 * n + 0.9 * channel));
        result.channels.append({channel, peak / 3, peak, peak > 0.2F, peak >= 0.98F});
    }
    return result;
}

void BM_PresetCardSnapshotUpdate(benchmark::State& state) {
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
    configuration.source = interface().sourceIdentity();
    BootTimeClock clock;
    QWidget window;
    window.resize(520, 780);
    auto* card =
        new AudioSourcePresetCard({QStringLiteral("Dictation microphone"),
                                   QStringLiteral("Used by the Dictation tab and global shortcut."),
                                   QStringLiteral("mic.fill"),
                                   {},
                                   {}},
                                  configuration, {interface()}, clock, &window);
    const bool withPaint = state.range(0) == 1;
    card->setGeometry(30, 30, 460, 720);
    window.show();
    card->setTestState(snapshot(0), true);
    QCoreApplication::processEvents();
    int n = 1;
    for (auto _ : state) {
        card->setTestState(snapshot(n++), true);
        QCoreApplication::sendPostedEvents();
        if (withPaint) {
            card->repaint();
        }
    }
    state.counters["updates per second needed"] = 48000.0 / 1024.0;
}
BENCHMARK(BM_PresetCardSnapshotUpdate)
    ->ArgNames({"paint"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Widgets drawn into an off-screen backing store need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    applyDesignSystem(application);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
