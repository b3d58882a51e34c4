/*
 * Pins down the pure rules that turn the recording state into what the pill presents: a phase, a
 * label and a beam cue. One table feeds inputs through make() and compares the whole result, so a
 * change to any of the three values fails the row. The other tests cover errors, the state shown
 * after a stop request, and the beam's two colours for each phase. No view, clock or AppState
 * takes part, and the cases share nothing but constant data.
 */
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/RecordingPill/RecordingPillStatePresentation.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Phase = RecordingPillPhase;
using Cue = RecordingPillBeamCue;
using Inputs = RecordingPillStatePresentation::Inputs;

// One row of the table: the inputs, the three expected values and a sentence that is printed when
// the row fails.
struct PresentationCase {
    const char* behaviour;
    Inputs inputs;
    Phase phase;
    const char* label;
    Cue cue;
};

// Reads the text as UTF-8 because some stages end in an ellipsis character, and returns an
// optional so that it fits the stage input directly.
std::optional<QString> stage(const char* text) {
    return QString::fromUtf8(text);
}

// The defaults describe a plain state with no enhancing, no stage, no stop request and full
// motion, so a row spells out just what it changes. The values go into Inputs by position;
// reordering its fields would break this function without always failing to compile, since three
// of them are bool.
Inputs in(RecordingState state, bool isEnhancing = false,
          std::optional<QString> processingStage = std::nullopt, bool stopRequested = false,
          bool reduceMotion = false) {
    return Inputs{std::move(state), isEnhancing, std::move(processingStage), stopRequested,
                  reduceMotion};
}

// Read together, the rows fix an order of precedence. Enhancing beats a stop request and a
// finishing stage; a stop request beats the stage, but counts while recording or paused and not
// while starting. In processing, a stage that mentions validating, finalizing or closing, in any
// case, still means finishing, and other stages or none mean transcribing. Reduced motion is
// applied last: a travelling line or a pulse becomes the static cue, while no beam stays no beam.
const PresentationCase presentationCases[] = {
    {"idle", in(RecordingState::idle()), Phase::idle, "Ready to record", Cue::none},
    {"starting", in(RecordingState::starting()), Phase::preparing, "Preparing microphone",
     Cue::travelingLine},
    {"starting ignores a stop request", in(RecordingState::starting(), false, std::nullopt, true),
     Phase::preparing, "Preparing microphone", Cue::travelingLine},
    {"recording", in(RecordingState::recording()), Phase::listening, "Listening",
     Cue::pulseOutside},
    {"recording with a stop request shows the stop at once",
     in(RecordingState::recording(), false, std::nullopt, true), Phase::finishingRecording,
     "Finishing recording", Cue::travelingLine},
    {"paused with a stop request",
     in(RecordingState::paused(), false, stage("Transcribing file…"), true),
     Phase::finishingRecording, "Finishing recording", Cue::travelingLine},
    {"paused", in(RecordingState::paused()), Phase::paused, "Paused", Cue::none},
    {"processing while validating the audio",
     in(RecordingState::processing(), false, stage("Validating audio…")), Phase::finishingRecording,
     "Finishing recording", Cue::travelingLine},
    {"the finishing test ignores case",
     in(RecordingState::processing(), false, stage("FINALIZING the capture")),
     Phase::finishingRecording, "Finishing recording", Cue::travelingLine},
    {"every finishing keyword counts",
     in(RecordingState::processing(), false, stage("Closing audio file")),
     Phase::finishingRecording, "Finishing recording", Cue::travelingLine},
    {"processing a file", in(RecordingState::processing(), false, stage("Transcribing file…")),
     Phase::transcribing, "Transcribing", Cue::travelingLine},
    {"processing without a stage", in(RecordingState::processing()), Phase::transcribing,
     "Transcribing", Cue::travelingLine},
    {"enhancing wins over a finishing stage",
     in(RecordingState::processing(), true, stage("Validating audio…")), Phase::polishing,
     "Polishing", Cue::travelingLine},
    {"enhancing wins over a stop request",
     in(RecordingState::recording(), true, std::nullopt, true), Phase::polishing, "Polishing",
     Cue::travelingLine},
    {"complete", in(RecordingState::complete()), Phase::ready, "Ready", Cue::none},
    {"reduced motion stills the travelling line",
     in(RecordingState::processing(), false, std::nullopt, false, true), Phase::transcribing,
     "Transcribing", Cue::staticCue},
    {"reduced motion stills the listening pulse",
     in(RecordingState::recording(), false, std::nullopt, false, true), Phase::listening,
     "Listening", Cue::staticCue},
    {"reduced motion keeps no beam as no beam",
     in(RecordingState::paused(), false, std::nullopt, false, true), Phase::paused, "Paused",
     Cue::none},
    {"reduced motion while idle", in(RecordingState::idle(), false, std::nullopt, false, true),
     Phase::idle, "Ready to record", Cue::none},
};

// The row's sentence goes into the failure message, since the loop gives every row the same source
// position.
TEST(RecordingPillStatePresentationTests, PresentationTable) {
    for (const PresentationCase& expected : presentationCases) {
        const RecordingPillStatePresentation presentation =
            RecordingPillStatePresentation::make(expected.inputs);
        EXPECT_EQ(presentation,
                  (RecordingPillStatePresentation{expected.phase, QString::fromUtf8(expected.label),
                                                  expected.cue}))
            << expected.behaviour;
    }
}

// An error outranks all the other inputs. Each kind of failure is tried with and without reduced
// motion and has to give the same phase, label and missing beam, whatever text it carries.
TEST(RecordingPillStatePresentationTests, EveryFailureNeedsAttention) {
    const RecordingFailure failures[] = {
        RecordingFailure::missingAPIKey(QStringLiteral("OpenAI")),
        RecordingFailure::localModelRequired(QStringLiteral("Balanced")),
        RecordingFailure::localModelRequired(),
        RecordingFailure::startFailed(QStringLiteral("current input device vanished")),
        RecordingFailure::resumeFailed(QStringLiteral("busy")),
        RecordingFailure::generic(QStringLiteral("Message"), std::nullopt),
        RecordingFailure::microphonePermissionRequired(),
        RecordingFailure::networkUnavailable(),
        RecordingFailure::localOnlyModeEnabled(),
        RecordingFailure::noAudioRecorded(),
        RecordingFailure::noSpeechDetected(),
        RecordingFailure::commandModeNeedsAIProvider(),
    };
    for (const RecordingFailure& failure : failures) {
        for (const bool reduceMotion : {false, true}) {
            // Enhancing, a finishing stage and a stop request are all set at once. Each would
            // choose another phase in some other state, so the result shows that the error is
            // decided before them.
            const Inputs inputs{RecordingState::error(failure), true, stage("Validating audio…"),
                                true, reduceMotion};
            EXPECT_EQ(RecordingPillStatePresentation::make(inputs),
                      (RecordingPillStatePresentation{
                          Phase::error, QStringLiteral("Needs attention"), Cue::none}))
                << failure.message().toStdString();
            // The displayed state keeps the failure.
            EXPECT_EQ(RecordingPillStatePresentation::displayedRecordingState(inputs.recordingState,
                                                                              inputs.stopRequested),
                      RecordingState::error(failure));
        }
    }
}

// The displayed state differs from the real one in two cases: recording and paused turn into
// processing once a stop is requested. The others pass through unchanged, so a stop request during
// starting does not make the pill look as if it were working on audio.
TEST(RecordingPillStatePresentationTests, AStopRequestShowsProcessingOnlyWhileCapturing) {
    using Case = RecordingState::Case;
    struct DisplayCase {
        RecordingState state;
        bool stopRequested;
        Case displayed;
    };
    const DisplayCase cases[] = {
        {RecordingState::recording(), true, Case::processing},
        {RecordingState::paused(), true, Case::processing},
        {RecordingState::recording(), false, Case::recording},
        {RecordingState::starting(), true, Case::starting},
        {RecordingState::processing(), true, Case::processing},
        {RecordingState::complete(), true, Case::complete},
        {RecordingState::idle(), true, Case::idle},
    };
    for (const DisplayCase& expected : cases) {
        // Compares the kind of state alone; the test above covers the failure that an error
        // carries.
        EXPECT_EQ(RecordingPillStatePresentation::displayedRecordingState(expected.state,
                                                                          expected.stopRequested)
                      .stateCase(),
                  expected.displayed)
            << static_cast<int>(expected.state.stateCase()) << " stop " << expected.stopRequested;
    }
}

// Every phase has a colour pair, including idle, paused, ready and error, whose cue is no beam.
// Finishing and transcribing share a pair, so the beam keeps its colours when one follows the
// other. Polishing uses the accent for both ends.
TEST(RecordingPillStatePresentationTests, BeamColoursPerPhase) {
    struct ColourCase {
        Phase phase;
        QColor primary;
        QColor secondary;
    };
    const ColourCase cases[] = {
        {Phase::idle, VLColor::textTertiary(), VLColor::accent()},
        {Phase::preparing, VLColor::primary(), VLColor::accent()},
        {Phase::listening, VLColor::primary(), VLColor::accent()},
        {Phase::paused, VLColor::warning(), VLColor::accent()},
        {Phase::finishingRecording, VLColor::processingBlue(), VLColor::primary()},
        {Phase::transcribing, VLColor::processingBlue(), VLColor::primary()},
        {Phase::polishing, VLColor::accent(), VLColor::accent()},
        {Phase::ready, VLColor::success(), VLColor::accent()},
        {Phase::error, VLColor::textTertiary(), VLColor::accent()},
    };
    // The phase is printed as its number, because both checks run for each row and the colours
    // alone would not tell which row failed.
    for (const ColourCase& expected : cases) {
        EXPECT_EQ(RecordingPillStatePresentation::beamPrimaryColor(expected.phase),
                  expected.primary)
            << static_cast<int>(expected.phase);
        EXPECT_EQ(RecordingPillStatePresentation::beamSecondaryColor(expected.phase),
                  expected.secondary)
            << static_cast<int>(expected.phase);
    }
}

} // namespace
} // namespace velmora
