/*
 * Holds the values the interface observes and forwards the remaining calls to the use cases in
 * parts_. Each setter goes through publish, which stores the value and then emits its signal, even
 * when the value is equal to the old one. Changes of the recording state take a longer path that
 * also updates the last failure, the feedback generation and the notices tied to a take. The
 * engine choice's values are not stored here but read from and written to the use case itself.
 */
#include "AppState.h"

#include "AppStateParts.h"

namespace velmora {

const QString AppState::transcribingStage = DictationRecording::transcribingStage;
const QString AppState::defaultCompletionTitle = QStringLiteral("Done");

// Parts receives this object while it is still being constructed. The published values and
// lifetime_ are ready by then because parts_ is declared last, but parts_ itself stays null until
// Parts is built, so the Parts constructor must not call a method here that goes through parts_.
AppState::AppState(AppPreferences preferences,
                   std::shared_ptr<RetainedRecordingStore> retainedRecordingStore,
                   TranscriptionHistoryManager& historyManager, Environment environment,
                   QObject* parent)
    : QObject(parent)
    , parts_(std::make_unique<Parts>(*this, std::move(preferences),
                                     std::move(retainedRecordingStore), historyManager,
                                     std::move(environment))) {}

AppState::~AppState() {
    // Members are destroyed in reverse order, so parts_ would go while lifetime_ was still valid.
    // Resetting the token first makes weak holders see the state as gone before the use cases are
    // torn down.
    lifetime_.reset();
}

QDateTime AppState::now() const {
    return parts_->now_();
}

// Published values

void AppState::setRecordingState(RecordingState state) {
    publishRecordingState(std::move(state), true);
}

void AppState::showEngineRefusal(RecordingFailure failure) {
    // The readiness already says what to set up; nothing was recorded.
    publishRecordingState(RecordingState::error(std::move(failure)), false);
}

// The order matters to slots that run directly on recordingStateChanged: they already see the new
// lastFailure, but still the previous generation, notice and confirmation flag. An error with
// keepsFailure false, or one without a failure, matches neither branch and leaves lastFailure
// untouched.
void AppState::publishRecordingState(RecordingState state, bool keepsFailure) {
    // Read before the state is moved into recordingState_ below; afterwards the parameter's value
    // can no longer be relied on.
    const bool settled = state.isSettled();
    if (keepsFailure && state.stateCase() == RecordingState::Case::error && state.failure()) {
        // The failure is copied, since the state that owns it is still to be published. The
        // explicit optional is needed because publish deduces one type from both the field and the
        // value.
        publish(lastFailure_, std::optional<RecordingFailure>(*state.failure()),
                &AppState::lastFailureChanged);
    } else if (state.stateCase() == RecordingState::Case::complete) {
        dismissLastFailure();
    }
    publish(recordingState_, std::move(state), &AppState::recordingStateChanged);
    ++feedbackPresentationGeneration_;
    if (settled) {
        setEngineFallbackNotice(std::nullopt);
        // The take is in the library or gone: nothing is left to discard.
        setShowCancelConfirmation(false);
    }
    // Tests the stored member because the parameter has been moved from. A take that was cut short
    // but completed keeps its note until the state returns to idle.
    if (recordingState_.stateCase() == RecordingState::Case::idle) {
        setInterruptionNote(std::nullopt);
    }
}

void AppState::dismissLastFailure() {
    // Without this check, each completed take would emit lastFailureChanged even with no failure
    // to clear.
    if (lastFailure_) {
        publish(lastFailure_, std::optional<RecordingFailure>(), &AppState::lastFailureChanged);
    }
}

void AppState::setAudioLevel(float level) {
    // There is no comparison with the old level, so a directly connected slot that sets the level
    // again would recurse.
    publish(audioLevel_, level, &AppState::audioLevelChanged);
}

void AppState::setAudioLevels(std::vector<float> levels) {
    publish(audioLevels_, std::move(levels), &AppState::audioLevelsChanged);
}

void AppState::setLastTranscription(QString text) {
    publish(lastTranscription_, std::move(text), &AppState::lastTranscriptionChanged);
}

void AppState::setLastTranscriptionSource(std::optional<OnboardingCompletionSource> source) {
    publish(lastTranscriptionSource_, source, &AppState::lastTranscriptionSourceChanged);
}

void AppState::setTranscriptionVersion(int version) {
    // The number is stored as given; whoever publishes a transcription has to work out the next
    // one.
    publish(transcriptionVersion_, version, &AppState::transcriptionVersionChanged);
}

void AppState::setRawTranscription(QString text) {
    publish(rawTranscription_, std::move(text), &AppState::rawTranscriptionChanged);
}

void AppState::setCompletionTitle(QString title) {
    publish(completionTitle_, std::move(title), &AppState::completionTitleChanged);
}

void AppState::setCompletionDetail(std::optional<QString> detail) {
    publish(completionDetail_, std::move(detail), &AppState::completionDetailChanged);
}

void AppState::setLastDetectedLanguage(std::optional<QString> language) {
    publish(lastDetectedLanguage_, std::move(language), &AppState::lastDetectedLanguageChanged);
}

void AppState::setIsEnhancing(bool enhancing) {
    publish(isEnhancing_, enhancing, &AppState::isEnhancingChanged);
}

void AppState::setProcessingStage(std::optional<QString> stage) {
    publish(processingStage_, std::move(stage), &AppState::processingStageChanged);
}

void AppState::setTranscriptImportProgress(std::optional<TranscriptImportProgress> progress) {
    publish(transcriptImportProgress_, std::move(progress),
            &AppState::transcriptImportProgressChanged);
}

void AppState::setLastEnhancementOutcome(std::optional<EnhancementOutcome> outcome) {
    publish(lastEnhancementOutcome_, std::move(outcome), &AppState::lastEnhancementOutcomeChanged);
}

void AppState::setIsNetworkAvailable(bool available) {
    publish(isNetworkAvailable_, available, &AppState::isNetworkAvailableChanged);
}

void AppState::setShowCancelConfirmation(bool show) {
    // Also called with false whenever the recording state settles, so an open question is
    // withdrawn when its take ends.
    publish(showCancelConfirmation_, show, &AppState::showCancelConfirmationChanged);
}

void AppState::setIsPillHovered(bool hovered) {
    publish(isPillHovered_, hovered, &AppState::isPillHoveredChanged);
}

void AppState::setEngineFallbackNotice(std::optional<QString> notice) {
    publish(engineFallbackNotice_, std::move(notice), &AppState::engineFallbackNoticeChanged);
}

void AppState::setInterruptionNote(std::optional<QString> note) {
    publish(interruptionNote_, std::move(note), &AppState::interruptionNoteChanged);
}

void AppState::setSmartModePreview(std::optional<QString> preview) {
    publish(smartModePreview_, std::move(preview), &AppState::smartModePreviewChanged);
}

// Services and use cases

const AppPreferences& AppState::preferences() const {
    return parts_->preferences_;
}

TranscriptionHistoryManager& AppState::historyManager() const {
    // A const state still hands out a mutable manager: constness covers the pointer parts_, not
    // the object it points to.
    return parts_->historyManager_;
}

WhisperModelManager& AppState::modelManager() const {
    return parts_->modelManager_;
}

AccessibilityContextProvider& AppState::accessibilityContextProvider() const {
    return parts_->accessibilityContextProvider_;
}

DictationRecording& AppState::recording() {
    return *parts_->recording_;
}

const DictationRun& AppState::dictationRun() const {
    return parts_->dictationRun_;
}

const StandardTranscriptionOutputCoordinator&
AppState::standardTranscriptionOutputCoordinator() const {
    return parts_->standardTranscriptionOutputCoordinator_;
}

StandardTranscriptionOutputCoordinator AppState::makeStandardTranscriptionOutputCoordinator() {
    // Returns a new coordinator by value on each call, unlike the getter above, which refers to
    // the one kept in parts_.
    return parts_->makeStandardTranscriptionOutputCoordinator();
}

TranscriptionEngineChoice& AppState::engineChoice() {
    return parts_->engineChoice_;
}

const TranscriptionEngineChoice& AppState::engineChoice() const {
    return parts_->engineChoice_;
}

const TranscriptionEngineFactory& AppState::engineFactory() const {
    // Reached through the engine choice, so there is no second factory here to keep in step with
    // it.
    return parts_->engineChoice_.engineFactory();
}

FileTranscriptionJobs& AppState::fileTranscriptionJobs() {
    return parts_->fileTranscriptionJobs_;
}

TranscriptEnhancer& AppState::enhancer() {
    return parts_->enhancer_;
}

TranscriptTranslator& AppState::translator() {
    return parts_->translator_;
}

SmartModePreviewOffer& AppState::smartModePreviewOffer() {
    return parts_->smartModePreviewOffer_;
}

OutputTargetMemory& AppState::outputTargetMemory() {
    return parts_->outputTargetMemory_;
}

DictationCompletion& AppState::dictationCompletion() {
    return parts_->completion_;
}

const FeedbackDismissal& AppState::feedbackDismissal() const {
    return parts_->feedbackDismissal_;
}

const std::shared_ptr<StreamingWhisperEngine>& AppState::streamingEngine() const {
    // The reference does not add to the engine's use count. A caller that needs this engine across
    // a suspension copies the shared pointer, because the engine can be replaced meanwhile.
    return parts_->recording_->streamingEngine();
}

std::optional<QDateTime>& AppState::recordingStartDate() {
    // The reference is writable, and an assignment through it emits no signal from this class, so
    // observers have to read the date again.
    return parts_->recording_->recordingStartDate();
}

std::optional<double> AppState::takeSeconds() const {
    return parts_->recording_->takeSeconds();
}

std::optional<QDateTime>& AppState::lastPillInteractionAt() {
    // Writable like the start date, and just as silent: the pill's interactions are recorded by
    // assigning through this reference.
    return parts_->feedbackDismissal_.lastPillInteractionAt();
}

const std::optional<QDateTime>& AppState::lastPillInteractionAt() const {
    return parts_->feedbackDismissal_.lastPillInteractionAt();
}

void AppState::cleanupAudioFile(const std::filesystem::path& file) {
    // Static and independent of parts_, so it can be called without a state object.
    DictationRecording::cleanupAudioFile(file);
}

// Engine choice

TranscriptionEnginePreference AppState::enginePreference() const {
    return parts_->engineChoice_.enginePreference();
}

void AppState::setEnginePreference(TranscriptionEnginePreference preference) {
    // Does not go through publish: the value belongs to the engine choice, and the change signal
    // comes from there rather than from this setter.
    parts_->engineChoice_.setEnginePreference(preference);
}

TranscriptionBackend AppState::selectedBackend() const {
    return parts_->engineChoice_.selectedBackend();
}

void AppState::setSelectedBackend(TranscriptionBackend backend) {
    parts_->engineChoice_.setSelectedBackend(backend);
}

const AppState::CloudModelMap& AppState::selectedCloudModel() const {
    return parts_->engineChoice_.selectedCloudModel();
}

void AppState::setSelectedCloudModel(CloudModelMap models) {
    // Takes the whole map, so changing one provider's model means copying the current map, editing
    // that entry and passing the copy. A map holding only the new entry would drop the others.
    parts_->engineChoice_.setSelectedCloudModel(std::move(models));
}

TranscriptionBackend AppState::resolvedBackendForCurrentConfiguration() const {
    return parts_->engineChoice_.resolvedBackendForCurrentConfiguration();
}

QString AppState::currentEngineSummary() const {
    return parts_->engineChoice_.currentEngineSummary();
}

QString AppState::enginePreferenceDetail() const {
    return parts_->engineChoice_.enginePreferenceDetail();
}

} // namespace velmora
