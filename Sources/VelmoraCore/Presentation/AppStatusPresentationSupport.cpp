/*
 * Turns a capture phase into a fixed label, tone and symbol through a single switch that keeps no
 * state.
 */
#include "AppStatusPresentationSupport.h"

namespace velmora::AppStatusPresentationSupport {

AppStatusPresentation status(CaptureActivity activity, bool needsAttention) {
    switch (activity) {
    case CaptureActivity::idle:
        if (needsAttention) {
            return {QStringLiteral("Needs attention"), AppStatusTone::attention,
                    QStringLiteral("exclamationmark.circle")};
        }
        return {QStringLiteral("Ready"), AppStatusTone::neutral,
                QStringLiteral("checkmark.circle")};
    case CaptureActivity::starting:
        return {QStringLiteral("Starting…"), AppStatusTone::processing, QStringLiteral("waveform")};
    case CaptureActivity::recording:
        return {QStringLiteral("Recording"), AppStatusTone::active, QStringLiteral("waveform")};
    // Paused shares its tone with the error badge and with idle needing attention, so only label
    // and symbol tell them apart. Starting and recording are the reverse: same symbol, different
    // tone.
    case CaptureActivity::paused:
        return {QStringLiteral("Paused"), AppStatusTone::attention, QStringLiteral("pause.circle")};
    case CaptureActivity::processing:
        return {QStringLiteral("Processing"), AppStatusTone::processing,
                QStringLiteral("gearshape")};
    case CaptureActivity::complete:
        return {QStringLiteral("Done"), AppStatusTone::success, QStringLiteral("checkmark.circle")};
    case CaptureActivity::error:
        return {QStringLiteral("Error"), AppStatusTone::attention,
                QStringLiteral("exclamationmark.triangle")};
    }
    // The switch has no default, so a new CaptureActivity value needs its own case above. Reaching
    // this line is undefined behaviour in a release build, not a fallback to an empty badge.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora::AppStatusPresentationSupport
