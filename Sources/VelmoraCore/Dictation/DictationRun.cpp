/*
 * Turns a recorded file into cleaned-up text in one coroutine. Settings and the focused window's
 * context are read first and shape the prompt and the engine; the engine's answer then passes
 * through the voice commands, the text clean-up and, if wanted, the speaker labelling. The
 * clean-up settings are read only after the engine has answered, so a change made meanwhile
 * counts, and their absence ends the run as cancelled. A failed labelling costs only the labels,
 * whereas a failure of the engine reaches the caller.
 */
#include "DictationRun.h"

#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Text/InitialPromptBuilder.h"
#include "VelmoraCore/Text/TextProcessor.h"
#include "VelmoraCore/Text/VoiceCommandFormatter.h"

#include <memory>
#include <utility>

namespace velmora {
namespace {

// The engine is held by value, so this coroutine's frame keeps it alive until the result is there,
// whoever else lets go of it.
QCoro::Task<TranscriptionResult> runDictationEngine(std::shared_ptr<TranscriptionEngine> engine,
                                                    std::filesystem::path audioURL,
                                                    std::optional<QString> language,
                                                    std::stop_token stop) {
    QCoro::Task<TranscriptionResult> transcribing =
        engine->transcribe(std::move(audioURL), std::move(language), std::move(stop));
    co_return co_await std::move(transcribing);
}

} // namespace

DictationRun::DictationRun(Ports ports, Listener listener)
    : ports_(std::move(ports)), listener_(std::move(listener)) {}

// The coroutines below copy the ports they need into their frames before
// the first suspension, so that a run dropped meanwhile is never touched.

QCoro::Task<DictationRun::TranscribedRecording>
DictationRun::transcribe(std::filesystem::path audioURL, std::stop_token stop) const {
    const Ports ports = ports_;
    const Listener listener = listener_;
    const RecognitionSettings settings = ports.recognitionSettings();
    const AccessibilityContextCapture context = ports.captureContext();
    const std::optional<FrontmostAppContext>& frontmost = context.frontmostApp;
    const std::optional<QString> prompt = InitialPromptBuilder::build(
        settings.vocabularyTerms, frontmost ? frontmost->applicationName : std::nullopt,
        frontmost ? frontmost->windowTitle : std::nullopt, context.selectedText,
        context.nearbyText);
    const std::shared_ptr<TranscriptionEngine> engine = ports.makeEngine(prompt);
    const std::optional<QString> language = settings.language;
    // Everything is captured by copy, because the port may keep the function and call it later.
    const auto runEngineOnce = [engine, audioURL, language, stop] {
        return runDictationEngine(engine, audioURL, language, stop);
    };
    QCoro::Task<TranscriptionResult> transcribing =
        settings.localWhisper ? ports.withLocalModelActivity(runEngineOnce) : runEngineOnce();
    TranscriptionResult result = co_await std::move(transcribing);
    const std::optional<CleanUpSettings> cleanUp = ports.cleanUpSettings();
    if (!cleanUp) {
        throw CancellationError();
    }

    VoiceCommandFormatResult voice = VoiceCommandFormatter::format(result.text, true);
    QString processedText = TextProcessor::process(voice.text, cleanUp->processingOptions);
    // The order of the tests matters: the segments are optional and are looked into only once they
    // are known to exist.
    if (!result.text.isEmpty() && cleanUp->labelSpeakers && result.segments &&
        !result.segments->isEmpty()) {
        std::optional<QString> labelled;
        try {
            QCoro::Task<std::optional<QString>> labelling =
                ports.runSpeakerDiarization(audioURL, processedText, *result.segments, stop);
            labelled = co_await std::move(labelling);
        } catch (const std::exception& error) {
            listener.speakerLabellingFailed(QString::fromUtf8(error.what()));
        }
        // Without labels, after a failure or for a single speaker, the text from the clean-up
        // stays as it was.
        if (labelled) {
            processedText = std::move(*labelled);
        }
    }
    co_return TranscribedRecording{std::move(result), std::move(voice), std::move(processedText)};
}

} // namespace velmora
