#pragma once

#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Engines/TranscriptionSegment.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"
#include "VelmoraCore/Text/TextProcessingOptions.h"
#include "VelmoraCore/Text/VoiceCommandFormatResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class TranscriptionEngine;

// The transcription of a dictation once it is recorded. The recording is
// transcribed by the chosen engine, prompted with the learned vocabulary and
// the focused window's context, its spoken commands applied, cleaned up and,
// with several speakers, labelled; what the text then means is the mode
// coordinators' to decide (LiveTranscriptionModeCoordinator).
//
// The run holds no state of its own: it asks the world through its ports and
// tells its listener what the dictation shows; both are given once when it is
// built. Main thread only.
class DictationRun final {
public:
    // What the recognition reads of the settings before the engine runs.
    struct RecognitionSettings {
        // None: automatic detection.
        std::optional<QString> language;
        QStringList vocabularyTerms;
        // The local Whisper engine is the chosen one.
        bool localWhisper = false;
    };

    // What the clean-up reads of the settings once the engine answered.
    struct CleanUpSettings {
        TextProcessingOptions processingOptions;
        // Speaker labels are on and the local Whisper engine is the chosen one.
        bool labelSpeakers = false;
    };

    // What the engine heard, with spoken commands applied and cleaned up.
    struct TranscribedRecording {
        TranscriptionResult result;
        VoiceCommandFormatResult voice;
        QString processedText;
    };

    // What the run asks of the world.
    struct Ports {
        // Recognition. The focused window's context, for the prompt.
        std::function<AccessibilityContextCapture()> captureContext;
        std::function<RecognitionSettings()> recognitionSettings;
        // The engine of the chosen backend; the prompt reaches only the
        // local Whisper engine.
        std::function<std::shared_ptr<TranscriptionEngine>(const std::optional<QString>& prompt)>
            makeEngine;
        // Runs a local Whisper transcription while the model counts as in use.
        std::function<QCoro::Task<TranscriptionResult>(
            std::function<QCoro::Task<TranscriptionResult>()>)>
            withLocalModelActivity;
        // None once the owner is gone: the transcription then ends with
        // CancellationError.
        std::function<std::optional<CleanUpSettings>()> cleanUpSettings;
        // "Speaker N: …" lines; none for one speaker.
        std::function<QCoro::Task<std::optional<QString>>(
            std::filesystem::path, QString, QList<TranscriptionSegment>, std::stop_token)>
            runSpeakerDiarization;
    };

    // What the run tells its owner.
    struct Listener {
        // The speaker labelling failed; the plain text goes on.
        std::function<void(const QString& reason)> speakerLabellingFailed;
    };

    DictationRun(Ports ports, Listener listener);

    // Transcribes the recording and cleans up the text. Throws what the
    // engine throws, and CancellationError once the owner is gone.
    QCoro::Task<TranscribedRecording> transcribe(std::filesystem::path audioURL,
                                                 std::stop_token stop = {}) const;

private:
    const Ports ports_;
    const Listener listener_;
};

} // namespace velmora
