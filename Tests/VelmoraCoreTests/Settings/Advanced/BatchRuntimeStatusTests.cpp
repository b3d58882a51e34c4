/*
 * Checks the text that the settings show for a runtime preflight report. One table maps each
 * state, or the lack of a report, to title, symbol, tone and detail. The other tests fill a report
 * by hand and check the installer line and the model cache line.
 */
#include "VelmoraCore/Settings/Advanced/BatchRuntimeStatus.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using State = FasterWhisperRuntimePreflight::State;
using Tone = BatchRuntimeStatus::Tone;

// Sets just the state and the message; the remaining fields keep their defaults, which the status
// line doesn't need.
FasterWhisperRuntimePreflight report(State state, std::optional<QString> lastError = {}) {
    FasterWhisperRuntimePreflight preflight;
    preflight.state = state;
    preflight.lastError = std::move(lastError);
    return preflight;
}

TEST(BatchRuntimeStatusTest, EachStateHasItsLineAndAMessageReplacesOnlyTheDetail) {
    struct Case {
        const char* name;
        std::optional<FasterWhisperRuntimePreflight> preflight;
        BatchRuntimeStatus expected;
    };
    // Shared by the plain ready row and the one with an empty message, which must read the same.
    const QString ready = QStringLiteral(
        "The managed runtime can import faster-whisper. Short dictation still uses the normal "
        "low-latency path.");
    const QString disk = QStringLiteral("Not enough free disk space.");
    // A message that is present but empty counts as none and keeps the standard detail. One with
    // text replaces the detail and nothing else: the ready row with the disk message still has its
    // title, check mark and success tone.
    const Case cases[] = {
        {"no report yet",
         std::nullopt,
         {"Checking runtime", "clock", Tone::secondary,
          "Dantrel is checking the managed faster-whisper runtime."}},
        {"ready",
         report(State::ready),
         {"Ready for long local imports", "checkmark.circle.fill", Tone::success, ready}},
        {"ready, empty message",
         report(State::ready, QString()),
         {"Ready for long local imports", "checkmark.circle.fill", Tone::success, ready}},
        {"needs install",
         report(State::needsInstall),
         {"Runtime needs setup", "arrow.down.circle", Tone::warning,
          "Use Rebuild Runtime to prepare the managed environment for long meeting and file "
          "imports."}},
        {"unavailable",
         report(State::unavailable),
         {"Runtime unavailable", "exclamationmark.triangle.fill", Tone::error,
          "Install uv or Python 3, then rebuild the runtime."}},
        {"unavailable with a message",
         report(State::unavailable, disk),
         {"Runtime unavailable", "exclamationmark.triangle.fill", Tone::error, disk}},
        {"ready with a message",
         report(State::ready, disk),
         {"Ready for long local imports", "checkmark.circle.fill", Tone::success, disk}},
    };
    for (const Case& each : cases) {
        // The comparison covers all the parts of a status at once, and the row's name tells which
        // one failed.
        EXPECT_EQ(BatchRuntimeStatus::make(each.preflight), each.expected) << each.name;
    }
}

TEST(BatchRuntimeStatusTest, AFoundUvWinsOverAFoundPython) {
    // One report is filled step by step. By the last check both paths are set, which is what shows
    // that uv comes first.
    FasterWhisperRuntimePreflight preflight;
    EXPECT_EQ(BatchRuntimeStatus::installerSummary(preflight), "No uv or Python found on PATH");
    preflight.systemPythonExecutable = "/usr/bin/python3";
    EXPECT_EQ(BatchRuntimeStatus::installerSummary(preflight), "Python at /usr/bin/python3");
    preflight.uvExecutable = "/home/me/.local/bin/uv";
    EXPECT_EQ(BatchRuntimeStatus::installerSummary(preflight), "uv at /home/me/.local/bin/uv");
}

TEST(BatchRuntimeStatusTest, TheModelCacheLineJoinsPathAndSize) {
    FasterWhisperRuntimePreflight preflight;
    preflight.modelCacheDirectory = "/data/Dantrel/MeetingBatchRuntime/models";
    // Sizes use decimal units: 1,500,000,000 divided by 1,000,000,000 gives 1.5 GB, where units of
    // 1024 would give about 1.4.
    preflight.modelCacheBytes = 1'500'000'000;
    EXPECT_EQ(BatchRuntimeStatus::modelCacheSummary(preflight),
              QStringLiteral("/data/Dantrel/MeetingBatchRuntime/models \u00B7 1.5 GB"));
}

} // namespace
} // namespace velmora
