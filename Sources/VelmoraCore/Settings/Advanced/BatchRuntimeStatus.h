#pragma once

#include "VelmoraCore/Engines/Batch/FasterWhisperRuntimePreflight.h"

#include <QString>

#include <optional>

namespace velmora {

// The status line the settings show for the managed batch runtime: what the
// latest report says, or that the first one is still on its way.
struct BatchRuntimeStatus {
    enum class Tone { secondary, success, warning, error };

    QString title;
    QString symbol;
    Tone tone = Tone::secondary;
    // The report's own message when it carries a non-empty one, else the
    // state's explanation.
    QString detail;

    // "Checking runtime" without a report.
    static BatchRuntimeStatus make(const std::optional<FasterWhisperRuntimePreflight>& preflight);

    // "uv at <path>" when uv was found (even beside a Python), else "Python
    // at <path>", else "No uv or Python found on PATH".
    static QString installerSummary(const FasterWhisperRuntimePreflight& preflight);
    // "<model cache path> · <size>".
    static QString modelCacheSummary(const FasterWhisperRuntimePreflight& preflight);

    bool operator==(const BatchRuntimeStatus&) const = default;
};

} // namespace velmora
