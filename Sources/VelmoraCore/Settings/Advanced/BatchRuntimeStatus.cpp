/*
 * Turns the result of the faster-whisper runtime check into the texts, icon and tone of a status
 * display. make() chooses a fixed status by state and lets a reported error replace its detail,
 * while the two summaries describe the installer found and the model cache.
 */
#include "BatchRuntimeStatus.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Support/DataManagementSupport.h"

namespace velmora {

namespace {

using State = FasterWhisperRuntimePreflight::State;

QString pathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

BatchRuntimeStatus forState(State state) {
    // The unavailable state leaves the switch and shares the final return with any value outside
    // the enum, so the function always has a result.
    switch (state) {
    case State::ready:
        return {QStringLiteral("Ready for long local imports"),
                QStringLiteral("checkmark.circle.fill"), BatchRuntimeStatus::Tone::success,
                QStringLiteral("The managed runtime can import faster-whisper. Short dictation "
                               "still uses the normal low-latency path.")};
    case State::needsInstall:
        return {QStringLiteral("Runtime needs setup"), QStringLiteral("arrow.down.circle"),
                BatchRuntimeStatus::Tone::warning,
                QStringLiteral("Use Rebuild Runtime to prepare the managed environment for long "
                               "meeting and file imports.")};
    case State::unavailable:
        break;
    }
    return {QStringLiteral("Runtime unavailable"), QStringLiteral("exclamationmark.triangle.fill"),
            BatchRuntimeStatus::Tone::error,
            QStringLiteral("Install uv or Python 3, then rebuild the runtime.")};
}

} // namespace

BatchRuntimeStatus
BatchRuntimeStatus::make(const std::optional<FasterWhisperRuntimePreflight>& preflight) {
    // No preflight means there is no result yet, which is shown as a check in progress and not as
    // an error.
    if (!preflight) {
        return {QStringLiteral("Checking runtime"), QStringLiteral("clock"), Tone::secondary,
                AppBranding::displayName +
                    QStringLiteral(" is checking the managed faster-whisper runtime.")};
    }
    BatchRuntimeStatus status = forState(preflight->state);
    // Only the detail changes; title, icon and tone still follow the state. A needsInstall result
    // with the error "disk full" keeps the title "Runtime needs setup" and its warning tone, with
    // "disk full" beneath. An empty error keeps the standard text.
    if (preflight->lastError && !preflight->lastError->isEmpty()) {
        status.detail = *preflight->lastError;
    }
    return status;
}

QString BatchRuntimeStatus::installerSummary(const FasterWhisperRuntimePreflight& preflight) {
    // uv comes first: when both are present, Python is not mentioned.
    if (preflight.uvExecutable) {
        return QStringLiteral("uv at ") + pathText(*preflight.uvExecutable);
    }
    if (preflight.systemPythonExecutable) {
        return QStringLiteral("Python at ") + pathText(*preflight.systemPythonExecutable);
    }
    return QStringLiteral("No uv or Python found on PATH");
}

QString BatchRuntimeStatus::modelCacheSummary(const FasterWhisperRuntimePreflight& preflight) {
    // Joins path and size with a middle dot, as in "/cache/models · " followed by the formatted
    // byte count.
    return pathText(preflight.modelCacheDirectory) + QStringLiteral(" \u00B7 ") +
           DataManagementSupport::formattedByteCount(preflight.modelCacheBytes);
}

} // namespace velmora
