#pragma once

#include "VelmoraCore/Dictation/AgentModeCoordinator.h"
#include "VelmoraCore/Dictation/CommandModeCoordinator.h"
#include "VelmoraCore/Dictation/CompletionSummary.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Dictation/OnboardingCompletionSource.h"
#include "VelmoraCore/Dictation/RecordingState.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/System/SoundEffect.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

class CompletionNotice;
class DiagnosticsStore;
class FeedbackDismissal;
class NotificationManager;
class OutputTargetMemory;
class PermissionsManager;
class RetainedRecordingStore;
class RunningNotesStore;
class StandardTranscriptionOutputCoordinator;
class TranscriptionHistoryManager;

// How a dictation ends once its branch is done, step by step.
//
// A standard dictation keeps a copy of its recording, becomes the last
// transcription and shows as complete, goes into the library, and is
// delivered by the standard output coordinator (to the running notes, the
// recording's target or the clipboard); the completion notice follows while
// this program is not in front, and a copy for lack of paste access nudges
// for that access. The temporary recording is deleted, then the feedback
// returns to idle.
//
// A command or agent dictation publishes what its branch came to, never
// goes into the library, and ends complete (or, for a failed command, with
// its failure) before the feedback returns to idle.
//
// Main thread only. The waits may outlive the owner: after each, nothing is
// touched unless the owner's stillThere port says it exists.
class DictationCompletion final {
public:
    struct Services {
        AppPreferences preferences;
        TranscriptionHistoryManager* history = nullptr;
        RetainedRecordingStore* retainedRecordings = nullptr;
        RunningNotesStore* runningNotes = nullptr;
        DiagnosticsStore* diagnostics = nullptr;
        OutputTargetMemory* outputTargets = nullptr;
        CompletionNotice* completionNotice = nullptr;
        FeedbackDismissal* feedbackDismissal = nullptr;
        PermissionsManager* permissions = nullptr;
        NotificationManager* notifications = nullptr;
        // Delivers the text of a standard dictation.
        const StandardTranscriptionOutputCoordinator* standardTranscriptionOutputCoordinator =
            nullptr;
        const CommandModeCoordinator* commandModeCoordinator = nullptr;
        const AgentModeCoordinator* agentModeCoordinator = nullptr;
    };

    // What the completion reads of its owner.
    struct Ports {
        // False once the owner is gone.
        std::function<bool()> stillThere;
        // The last rewrite of this dictation succeeded.
        std::function<bool()> enhancementSucceeded;
        // The engine and model a library record names.
        std::function<QString()> backendDisplayName;
        std::function<std::optional<QString>()> modelName;
        // The wall-clock time of the record.
        std::function<QDateTime()> now;
        // The detail shown now, which sets how long the completion stays.
        std::function<std::optional<QString>()> completionDetail;
        // What the take's interruption left to say (the microphone went
        // away); it leads the notice and keeps the completion up longer.
        std::function<std::optional<QString>()> interruptionNote;
    };

    // What the completion shows through its owner.
    struct Listener {
        // The text becomes the last transcription.
        std::function<void(const QString& text, OnboardingCompletionSource source)> published;
        std::function<void(const std::optional<QString>& language)> detectedLanguage;
        std::function<void(RecordingState state)> recordingState;
        std::function<void(const QString& title, const std::optional<QString>& detail)>
            completionSummary;
        std::function<void()> processingEnded;
        std::function<void(SoundEffect effect)> playSound;
    };

    // One standard dictation's final text, as the route hands it on, with
    // the kept copy of its recording.
    struct StandardResult {
        QString text;
        TranscriptionResult result;
        bool autoPaste = false;
        bool submitAfterInsertion = false;
        std::optional<QString> audioFileIdentifier;
        std::optional<QString> modeName;
        // The route asked for a rewrite.
        bool isAIEnhanced = false;
    };

    DictationCompletion(Services services, Ports ports, Listener listener);

    // The standard branch's end: keeps the recording, completes, deletes the
    // temporary file and waits to return to idle.
    QCoro::Task<>
    completeStandard(LiveTranscriptionModeCoordinator::StandardCompletionRequest request,
                     std::stop_token stop = {});
    // Publishes and delivers the final text of a standard dictation:
    // complete state, sound, the library record, the coordinator's delivery,
    // the notice, and the nudge for paste access.
    void completeStandardTranscription(const StandardResult& standard);
    // The identifier of a kept copy of the recording; none when it could
    // not be kept (logged).
    std::optional<QString> retainAudioIfPossible(const std::filesystem::path& recording);

    // The command branch: the instruction transforms the selection; the
    // instruction is published, then the completed or error state dismisses
    // itself. A stop before the end publishes nothing.
    QCoro::Task<> finishCommand(QString instruction, TranscriptionMode mode,
                                std::optional<std::filesystem::path> audioURL,
                                std::stop_token stop = {});
    // The agent branch: parse, confirm, execute, publish what happened;
    // always ends complete. A stop before the end publishes nothing.
    QCoro::Task<> finishAgent(QString text, std::optional<std::filesystem::path> audioURL,
                              std::stop_token stop = {});

    // True when running notes are on and the text was appended; a failed
    // append is logged and announced.
    bool appendToRunningNotesIfEnabled(const QString& text);
    // After a copy for lack of paste access: nudges, or asks for access.
    void driveAccessibilityForAutoInsertIfNeeded(const TextInsertionPlan& plan);

    static const QString runningNotesFailureMessage;

private:
    // Publishes what a command or agent branch came to.
    void showBranchOutcome(const QString& publishedText, const CompletionSummary& summary,
                           OnboardingCompletionSource source);
    // Deletes the branch's temporary recording and forgets its target.
    void releaseRecording(const std::optional<std::filesystem::path>& audioURL);
    // The completed state's return to idle, after the delay its detail sets.
    QCoro::Task<> autoDismissCompletionStateIfNeeded(std::stop_token stop);

    const Services services_;
    const Ports ports_;
    const Listener listener_;
};

} // namespace velmora
