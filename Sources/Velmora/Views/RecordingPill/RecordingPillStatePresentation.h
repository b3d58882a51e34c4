#pragma once

#include "RecordingPillBeamCue.h"
#include "RecordingPillPhase.h"
#include "VelmoraCore/Dictation/RecordingState.h"

#include <QColor>
#include <QString>

#include <optional>

namespace velmora {

// The one presentation every part of the recording pill reads: its phase,
// its short label and the cue of its border beam, derived from the state
// the pill displays (a stop the user asked for counts as processing at
// once), the enhancement flag and the processing stage.
struct RecordingPillStatePresentation {
    RecordingPillPhase phase = RecordingPillPhase::idle;
    QString label;
    RecordingPillBeamCue beamCue = RecordingPillBeamCue::none;

    bool operator==(const RecordingPillStatePresentation&) const = default;

    // What the pill reads from the application state and its own view.
    struct Inputs {
        RecordingState recordingState;
        bool isEnhancing = false;
        std::optional<QString> processingStage;
        bool stopRequested = false;
        bool reduceMotion = false;
    };

    // Processing while a requested stop has not reached the application
    // state yet (recording or paused); otherwise the state unchanged.
    static RecordingState displayedRecordingState(const RecordingState& recordingState,
                                                  bool stopRequested);
    static RecordingPillStatePresentation make(const Inputs& inputs);

    // The stage text shown while a requested stop is on its way.
    static QString finishingRecordingStage();

    // The two colours the state beam draws with in each phase.
    static const QColor& beamPrimaryColor(RecordingPillPhase phase);
    static const QColor& beamSecondaryColor(RecordingPillPhase phase);

private:
    // Whether a stage text names the closing of a recording.
    static bool isFinishingRecording(const std::optional<QString>& stage);
};

} // namespace velmora
