#pragma once

#include "VelmoraCore/Dictation/AgentModeCoordinator.h"
#include "VelmoraCore/Dictation/CommandModeCoordinator.h"
#include "VelmoraCore/Dictation/DictationCompletion.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Dictation/LiveTranscriptionSessionGate.h"
#include "VelmoraCore/Dictation/StandardTranscriptionOutputCoordinator.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"

#include <functional>
#include <memory>

namespace velmora {

class AccessibilityContextProvider;
class AgentExecutor;
class APIKeyManager;
class CommandModeManager;
class FeedbackDismissal;
class FileTranscriptionJobs;
class OutputTargetMemory;
class SmartModePreviewOffer;
class TranscriptEnhancer;
class TranscriptionEngineChoice;
class TranscriptTranslator;
class WhisperModelManager;

// The dictation's operations whose work lies in the core: the steps the
// recording, the run, the completion and the mode coordinators take on the
// engine choice, the rewrite and translation, the clean-up, the running
// notes, the delivery and the preview offer. Its owner adds what is its own
// (what it publishes, the agent's confirmation) and builds each coordinator
// from both, so a dictation's text goes from the stop to the keystroke
// without leaving the core.
//
// Every operation holds its owner weakly through the lifetime token: once
// the token has expired, an operation does nothing, or gives what an absent
// owner gives (the text unchanged, no plan, a cancellation). The live mode's
// operations also act only while their session is the current one. The
// objects in the services must outlive this binder, and are reached only
// while the token lives, so they may still be under construction when it is
// built. Main thread only.
class DictationOperations final {
public:
    struct Services {
        AppPreferences preferences;
        TranscriptionEngineChoice* engineChoice = nullptr;
        APIKeyManager* apiKeys = nullptr;
        WhisperModelManager* whisperModels = nullptr;
        AccessibilityContextProvider* accessibilityContext = nullptr;
        TranscriptEnhancer* enhancer = nullptr;
        TranscriptTranslator* translator = nullptr;
        const DictationRun* dictationRun = nullptr;
        DictationCompletion* completion = nullptr;
        FeedbackDismissal* feedbackDismissal = nullptr;
        FileTranscriptionJobs* fileTranscriptionJobs = nullptr;
        OutputTargetMemory* outputTargets = nullptr;
        SmartModePreviewOffer* smartModePreview = nullptr;
        TextInsertionService* textInsertion = nullptr;
        CommandModeManager* commandModeManager = nullptr;
        AgentExecutor* agentExecutor = nullptr;
        // Whether the desktop lets this program type into other windows.
        std::function<bool()> accessibilityTrusted;
    };

    // What a paste tells the owner, asked for at each paste so that a report
    // knows the transcription it belongs to.
    struct DeliveryReports {
        std::function<TextInsertionService::SettledHandler()> settled;
        std::function<TextInsertionService::WaitingHandler()> waiting;
    };

    using Lifetime = std::weak_ptr<const void>;

    DictationOperations(Services services, DeliveryReports deliveryReports, Lifetime lifetime);

    // The engine choice, the run's transcription, the kept recording, the
    // output target, the failure's dismissal and the file job's cancel.
    // The phase, network, clock, sound, readiness and mode coordinator are
    // the owner's to fill.
    DictationRecording::Ports recordingPorts() const;
    // Every port: the context, the settings, the engine and the speaker
    // labels.
    DictationRun::Ports dictationRunPorts() const;
    // Whether the owner is there, and the engine and model a record names.
    // The rewrite's outcome, the clock, the detail and the interruption's
    // note are the owner's to fill.
    DictationCompletion::Ports completionPorts() const;
    // The rewrite, the translation, the output format and the three
    // branches' ends, for one session of the gate. The raw text, stage and
    // enhancing reports are the owner's to fill.
    LiveTranscriptionModeCoordinator::Operations
    liveTranscriptionModeOperations(quint64 session,
                                    const LiveTranscriptionSessionGate& sessions) const;
    // Everything but the completion summary, which is the owner's to fill:
    // the running notes, the context, capitalisation, the paste, the target
    // and the preview.
    StandardTranscriptionOutputCoordinator::Operations
    standardTranscriptionOutputOperations() const;
    // Every operation.
    CommandModeCoordinator::Operations commandModeOperations() const;
    // Parsing and execution; the confirmation is the owner's to fill.
    AgentModeCoordinator::Operations agentModeOperations() const;

    // The message of a command that found its owner gone.
    static const QString commandModeUnavailableMessage;

private:
    const Services services_;
    const DeliveryReports deliveryReports_;
    const Lifetime lifetime_;
};

} // namespace velmora
