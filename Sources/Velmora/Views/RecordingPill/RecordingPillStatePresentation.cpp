/*
 * Maps the recording state, the enhancement flag and the stage text to a phase, a label and a beam
 * cue, and maps a phase to its two beam colours. The functions are static and keep no state, so
 * equal inputs give equal results. make() first lets a pending stop override the state, then
 * switches on the outcome.
 */
#include "RecordingPillStatePresentation.h"

#include "Velmora/Design/VLColor.h"

#include <array>

namespace velmora {
namespace {

// Swaps a moving cue for the static one under reduced motion. States without a beam pass `none`
// directly and skip this helper, or they would gain a static beam.
RecordingPillBeamCue moving(RecordingPillBeamCue cue, bool reduceMotion) {
    return reduceMotion ? RecordingPillBeamCue::staticCue : cue;
}

} // namespace

RecordingState
RecordingPillStatePresentation::displayedRecordingState(const RecordingState& recordingState,
                                                        bool stopRequested) {
    const RecordingState::Case stateCase = recordingState.stateCase();
    // Only recording and paused are overridden, so a flag that is still set cannot hide a finished
    // or failed result.
    if (stopRequested && (stateCase == RecordingState::Case::recording ||
                          stateCase == RecordingState::Case::paused)) {
        return RecordingState::processing();
    }
    return recordingState;
}

QString RecordingPillStatePresentation::finishingRecordingStage() {
    return QStringLiteral("Finishing recording");
}

bool RecordingPillStatePresentation::isFinishingRecording(const std::optional<QString>& stage) {
    if (!stage) {
        return false;
    }
    // Keywords must be written in lower case, as they are searched for in the lowered stage text:
    // "Finalizing file" becomes "finalizing file" and matches the third one.
    static constexpr std::array<QLatin1StringView, 7> keywords{
        QLatin1StringView("validating audio"),  QLatin1StringView("finishing"),
        QLatin1StringView("finalizing"),        QLatin1StringView("stopping"),
        QLatin1StringView("recording stopped"), QLatin1StringView("saving recording"),
        QLatin1StringView("closing audio")};
    const QString lowered = stage->toLower();
    for (const QLatin1StringView keyword : keywords) {
        if (lowered.contains(keyword)) {
            return true;
        }
    }
    return false;
}

RecordingPillStatePresentation RecordingPillStatePresentation::make(const Inputs& inputs) {
    const RecordingState displayed =
        displayedRecordingState(inputs.recordingState, inputs.stopRequested);
    // The substituted text contains "finishing", so a pending stop passes isFinishingRecording()
    // below whatever stage the application reports.
    const std::optional<QString> stage = inputs.stopRequested
                                             ? std::optional<QString>(finishingRecordingStage())
                                             : inputs.processingStage;
    switch (displayed.stateCase()) {
    case RecordingState::Case::idle:
        return {RecordingPillPhase::idle, QStringLiteral("Ready to record"),
                RecordingPillBeamCue::none};
    case RecordingState::Case::starting:
        return {RecordingPillPhase::preparing, QStringLiteral("Preparing microphone"),
                moving(RecordingPillBeamCue::travelingLine, inputs.reduceMotion)};
    case RecordingState::Case::recording:
        return {RecordingPillPhase::listening, QStringLiteral("Listening"),
                moving(RecordingPillBeamCue::pulseOutside, inputs.reduceMotion)};
    case RecordingState::Case::paused:
        return {RecordingPillPhase::paused, QStringLiteral("Paused"), RecordingPillBeamCue::none};
    case RecordingState::Case::processing:
        // Checked before the stage text, so enhancement wins even when that text names the closing
        // of a recording.
        if (inputs.isEnhancing) {
            return {RecordingPillPhase::polishing, QStringLiteral("Polishing"),
                    moving(RecordingPillBeamCue::travelingLine, inputs.reduceMotion)};
        }
        if (isFinishingRecording(stage)) {
            return {RecordingPillPhase::finishingRecording, finishingRecordingStage(),
                    moving(RecordingPillBeamCue::travelingLine, inputs.reduceMotion)};
        }
        return {RecordingPillPhase::transcribing, QStringLiteral("Transcribing"),
                moving(RecordingPillBeamCue::travelingLine, inputs.reduceMotion)};
    case RecordingState::Case::complete:
        return {RecordingPillPhase::ready, QStringLiteral("Ready"), RecordingPillBeamCue::none};
    case RecordingState::Case::error:
        return {RecordingPillPhase::error, QStringLiteral("Needs attention"),
                RecordingPillBeamCue::none};
    }
    // Each case above returns. A new state needs its own case, because reaching this line is
    // undefined behaviour in a release build.
    Q_UNREACHABLE();
    return {};
}

const QColor& RecordingPillStatePresentation::beamPrimaryColor(RecordingPillPhase phase) {
    switch (phase) {
    case RecordingPillPhase::preparing:
    case RecordingPillPhase::listening:
        return VLColor::primary();
    case RecordingPillPhase::paused:
        return VLColor::warning();
    case RecordingPillPhase::finishingRecording:
    case RecordingPillPhase::transcribing:
        return VLColor::processingBlue();
    case RecordingPillPhase::polishing:
        return VLColor::accent();
    case RecordingPillPhase::ready:
        return VLColor::success();
    // make() gives these two phases no beam cue, so they take the neutral fallback.
    case RecordingPillPhase::idle:
    case RecordingPillPhase::error:
        break;
    }
    return VLColor::textTertiary();
}

// Phases outside the two named ones share the accent colour. Polishing has accent as its primary
// colour too, so its beam is of a single colour.
const QColor& RecordingPillStatePresentation::beamSecondaryColor(RecordingPillPhase phase) {
    switch (phase) {
    case RecordingPillPhase::finishingRecording:
    case RecordingPillPhase::transcribing:
        return VLColor::primary();
    default:
        break;
    }
    return VLColor::accent();
}

} // namespace velmora
