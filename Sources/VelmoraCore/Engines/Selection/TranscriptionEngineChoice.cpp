/*
 * Keeps the chosen speech engine and the backend it resolves to in step with saved settings,
 * stored keys and downloaded models. Construction restores and resolves the saved values once,
 * then attaches to the model and key managers, whose later signals lead to another resolution. A
 * change made through a setter updates the member, tells the listener and is then written to the
 * preferences, in that order. New engines and the texts that describe the choice are derived from
 * the selected backend each time they are asked for.
 */
#include "TranscriptionEngineChoice.h"

#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionBackendRuntimeSupport.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

#include <QMetaObject>

#include <algorithm>

namespace velmora {

const QString TranscriptionEngineChoice::platformSpeechModelLabel = QStringLiteral("On-device");

namespace {

// Calls a listener's field when it is set.
template <typename Callback, typename... Arguments>
void notifyChoiceListener(const Callback& callback, const Arguments&... arguments) {
    if (callback) {
        callback(arguments...);
    }
}

} // namespace

// restore() must run before followModelManager(), because a followed change compares a new
// resolution with selectedBackend_. restore() assigns the members directly and the first follow-up
// calls are queued, so the listener is not called while the constructor runs and its owner may
// still be under construction.
TranscriptionEngineChoice::TranscriptionEngineChoice(Services services,
                                                     TranscriptionEngineFactory factory,
                                                     Listener listener)
    : preferences_(std::move(services.preferences))
    , models_(services.models)
    , keys_(services.keys)
    , accounts_(services.accounts)
    , engineFactory_(std::move(factory))
    , listener_(std::move(listener)) {
    restore();
    followModelManager();
}

void TranscriptionEngineChoice::restore() {
    // One snapshot serves all the decisions below, so they agree on what is installed. It does not
    // depend on enginePreference_, which is still at its default here.
    const TranscriptionBackendResolutionInputs inputs = resolutionInputs();
    enginePreference_ = TranscriptionBackendRuntimeSupport::restoredEnginePreference(
        preferences_.transcriptionEnginePreference(), preferences_.selectedBackend(),
        inputs.appleSpeechAvailable);
    selectedBackend_ =
        TranscriptionBackendRuntimeSupport::resolvedBackend(enginePreference_, inputs);
    // Only the backend falls back; enginePreference_ keeps the user's wish. With OpenAI preferred
    // and no key, a local backend is selected now, and a key stored later lets
    // followResolvedBackend() move to cloudOpenAI.
    if (!hasAPIKey(selectedBackend_)) {
        selectedBackend_ =
            TranscriptionBackendRuntimeSupport::preferredAutomaticLocalBackend(inputs);
    }
    // Written straight to the preferences, because the setters would also call the listener, and
    // setEnginePreference() could resolve the backend a second time.
    preferences_.setTranscriptionEnginePreference(toRawValue(enginePreference_));
    preferences_.setSelectedBackend(toRawValue(selectedBackend_));
    if (const CloudModelMap stored = preferences_.selectedCloudModels(); !stored.isEmpty()) {
        selectedCloudModel_ = stored;
    }
}

// modelFollower_ is the context of each connection and queued call here. It is the last member
// declared, hence the first destroyed, so calls that capture this are dropped before the members
// they use go away. A new member used by these lambdas belongs above it.
void TranscriptionEngineChoice::followModelManager() {
    // Each change is handled in its own main-thread turn, with the value it
    // announced; like a subscription, the choice first sees the current
    // value.
    const auto inventoryChanged = [this] {
        // The handler reads the inventory when it runs. After two quick changes the first turn may
        // already select the final backend, and the second then finds no difference and does
        // nothing.
        QMetaObject::invokeMethod(
            &modelFollower_, [this] { handleModelInventoryChange(); }, Qt::QueuedConnection);
    };
    const auto loadingChanged = [this] {
        // The loading model is copied when the signal arrives, not when the queued call runs. If a
        // load begins and ends before the event loop turns, the listener still hears both states;
        // reading it inside the call would report the final state twice.
        QMetaObject::invokeMethod(
            &modelFollower_,
            [this, model = models_.loadingModel()] {
                notifyChoiceListener(listener_.loadingModelChanged, model);
            },
            Qt::QueuedConnection);
    };
    QObject::connect(&models_, &WhisperModelManager::downloadedModelsChanged, &modelFollower_,
                     inventoryChanged);
    QObject::connect(&models_, &WhisperModelManager::loadingModelChanged, &modelFollower_,
                     loadingChanged);
    inventoryChanged();
    loadingChanged();
    // A cloud key stored or removed (on another thread, arriving in the
    // follower's turn): the chosen provider takes over from the local
    // fallback, or hands back to it.
    QObject::connect(&keys_, &APIKeyManager::transcriptionKeysChanged, &modelFollower_,
                     [this] { followResolvedBackend(); });
}

// Gathered anew on each call and never cached, so a resolution made after a download or a settings
// change works from the current state.
TranscriptionBackendResolutionInputs TranscriptionEngineChoice::resolutionInputs() const {
    return TranscriptionBackendResolutionInputs::current(
        preferences_, bestDownloadedWhisperAccuracy(models_),
        {.parakeetAvailable = engineFactory_.parakeetAvailable(),
         .appleSpeechAvailable = TranscriptionEngineFactory::platformSpeechAvailable()});
}

// True means that no missing key rules the backend out, not that it can transcribe: a local
// backend passes even with no model downloaded.
bool TranscriptionEngineChoice::hasAPIKey(TranscriptionBackend backend) const {
    // Only the cloud providers need a key; the hosted service's sign-in is
    // its engine's concern.
    return !cloudProvider(backend) || engineFactory_.isReady(backend);
}

// The listener hears of the new preference while selectedBackend() still returns the old backend;
// selectedBackendChanged follows once the backend is resolved. Assigning the same preference again
// is reported and stored but leaves the backend alone, even one set by hand through
// setSelectedBackend().
void TranscriptionEngineChoice::setEnginePreference(TranscriptionEnginePreference preference) {
    const TranscriptionEnginePreference previous = enginePreference_;
    enginePreference_ = preference;
    notifyChoiceListener(listener_.enginePreferenceChanged);
    preferences_.setTranscriptionEnginePreference(toRawValue(preference));
    if (preference != previous) {
        setSelectedBackend(resolvedBackendForCurrentConfiguration());
    }
}

// The backend is not checked against the preference, so one assigned here lasts only until a later
// resolution gives a different result. The listener runs before the value is stored and should
// read it from this object, not from the preferences.
void TranscriptionEngineChoice::setSelectedBackend(TranscriptionBackend backend) {
    selectedBackend_ = backend;
    notifyChoiceListener(listener_.selectedBackendChanged);
    preferences_.setSelectedBackend(toRawValue(backend));
}

// Replaces the whole map, so a caller that changes one provider must pass the other providers'
// entries too. The parameter is moved from, which is why the member is what gets stored.
void TranscriptionEngineChoice::setSelectedCloudModel(CloudModelMap models) {
    selectedCloudModel_ = std::move(models);
    notifyChoiceListener(listener_.selectedCloudModelChanged);
    preferences_.setSelectedCloudModels(selectedCloudModel_);
}

// Computes without assigning, so it can be called at any time. For example, a Groq preference
// without a key resolves to cloudGroq, fails hasAPIKey() and yields the preferred local backend
// instead.
TranscriptionBackend TranscriptionEngineChoice::resolvedBackendForCurrentConfiguration() const {
    const TranscriptionBackend resolved =
        TranscriptionBackendRuntimeSupport::resolvedBackend(enginePreference_, resolutionInputs());
    return hasAPIKey(resolved) ? resolved : preferredLocalBackend();
}

TranscriptionBackend TranscriptionEngineChoice::preferredLocalBackend() const {
    return TranscriptionBackendRuntimeSupport::preferredAutomaticLocalBackend(resolutionInputs());
}

std::optional<double>
TranscriptionEngineChoice::bestDownloadedWhisperAccuracy(const WhisperModelManager& manager) {
    const QList<WhisperModel>& models = manager.downloadedModels();
    // max_element() returns the end iterator for an empty list, which must not be dereferenced.
    // None also keeps "no model" apart from a model with a low rating.
    if (models.isEmpty()) {
        return std::nullopt;
    }
    return std::max_element(models.begin(), models.end(),
                            [](const WhisperModel& a, const WhisperModel& b) {
                                return a.accuracyRating < b.accuracyRating;
                            })
        ->accuracyRating;
}

// The model stays none when the backend has no cloud provider or the user chose no model for it.
// Unlike cloudModel(), this puts no default in its place and leaves that case to the factory.
std::unique_ptr<TranscriptionEngine>
TranscriptionEngineChoice::makeEngine(std::optional<QString> initialPrompt) const {
    std::optional<QString> cloudModel;
    if (const std::optional<CloudProvider> provider = cloudProvider(selectedBackend_)) {
        const auto chosen = selectedCloudModel_.constFind(toRawValue(*provider));
        if (chosen != selectedCloudModel_.cend()) {
            cloudModel = *chosen;
        }
    }
    return engineFactory_.makeEngine(selectedBackend_, {.cloudModel = std::move(cloudModel),
                                                        .initialPrompt = std::move(initialPrompt)});
}

// With an override set, the initial prompt is ignored, since the override takes no arguments.
std::unique_ptr<TranscriptionEngine>
TranscriptionEngineChoice::makeDictationEngine(std::optional<QString> initialPrompt) const {
    return transcriptionEngineOverride ? transcriptionEngineOverride()
                                       : makeEngine(std::move(initialPrompt));
}

// Asks the key manager directly, whereas hasAPIKey() goes by the factory's readiness.
bool TranscriptionEngineChoice::hasKeyForSelectedBackend() const {
    const std::optional<CloudProvider> provider = cloudProvider(selectedBackend_);
    return !provider || keys_.hasAPIKey(*provider);
}

bool TranscriptionEngineChoice::isSignedIn() const {
    return accounts_ != nullptr && accounts_->currentAccount().has_value();
}

QString TranscriptionEngineChoice::cloudModel(CloudProvider provider) const {
    return selectedCloudModel_.value(toRawValue(provider), defaultModel(provider));
}

// Reports only what was chosen: a cloud provider without an entry gives none, where cloudModel()
// would give the default.
std::optional<QString> TranscriptionEngineChoice::selectedModelName() const {
    const auto storedModel = [this](const QString& key) -> std::optional<QString> {
        const auto entry = selectedCloudModel_.constFind(key);
        return entry == selectedCloudModel_.cend() ? std::nullopt : std::optional(*entry);
    };
    switch (selectedBackend_) {
    // The dereference relies on cloudProvider() giving a provider for each backend grouped here; a
    // backend without one needs its own case.
    case TranscriptionBackend::cloudOpenAI:
    case TranscriptionBackend::cloudDeepgram:
    case TranscriptionBackend::cloudGroq:
        return storedModel(toRawValue(*cloudProvider(selectedBackend_)));
    case TranscriptionBackend::dantrelCloud:
        return storedModel(QString());
    case TranscriptionBackend::whisperLocal: {
        const std::optional<WhisperModel> active = models_.activeModel();
        return active ? std::optional(active->displayName) : std::nullopt;
    }
    case TranscriptionBackend::parakeet:
        // Parakeet has one model, the one its manager works with.
        return QString::fromUtf8(ParakeetModelManager::modelDisplayName);
    case TranscriptionBackend::appleSpeech:
        return platformSpeechModelLabel;
    }
    // The switch has no default, so the compiler can warn when a new backend lacks a case.
    // Reaching this line is undefined behaviour.
    Q_UNREACHABLE();
    return std::nullopt;
}

QString TranscriptionEngineChoice::currentEngineSummary() const {
    const QString name = displayName(selectedBackend_);
    if (selectedBackend_ != TranscriptionBackend::whisperLocal) {
        return name;
    }
    const std::optional<QString> model = selectedModelName();
    // Without a usable model name the engine's name stands alone, so the text never ends in a bare
    // separator.
    if (!model || model->isEmpty() || *model == platformSpeechModelLabel) {
        return name;
    }
    return name + QStringLiteral(" · ") + *model;
}

QString TranscriptionEngineChoice::enginePreferenceDetail() const {
    const QString& product = AppBranding::displayName;
    const bool hasWhisperModel = !models_.downloadedModels().isEmpty();
    if (enginePreference_ == TranscriptionEnginePreference::automatic) {
        // The tests go from a model that is ready, through one that is present but not ready, to
        // none at all. Testing hasWhisperModel first would hide the ready case.
        if (engineFactory_.whisperModelReady()) {
            return product +
                   QStringLiteral(" uses Whisper with the local model installed on this computer.");
        }
        if (hasWhisperModel) {
            // A model that would not load, or one downloaded again: the
            // engine's readiness says what is wrong and offers the fix.
            return {};
        }
        if (engineFactory_.platformSpeechAvailable()) {
            return product + QStringLiteral(" uses the platform recognizer now and switches to "
                                            "Whisper after you install a local model.");
        }
        return QStringLiteral("Install a local Whisper model below before first dictation.");
    }
    // The two missing-model texts come before the pinned check, so they appear even when the
    // backend already matches the preference.
    if (enginePreference_ == TranscriptionEnginePreference::parakeet &&
        !engineFactory_.parakeetModelDownloaded()) {
        return QStringLiteral("Parakeet is selected. Download its TorchScript model below — a "
                              "one-time ~600 MB download — before first dictation.");
    }
    if (enginePreference_ == TranscriptionEnginePreference::whisper && !hasWhisperModel) {
        return QStringLiteral(
            "Whisper is selected. Install a local model below before first dictation.");
    }
    // The dereference holds because each automatic branch has returned above, and automatic is the
    // one preference without a backend.
    const TranscriptionBackend pinned = *manualBackend(enginePreference_);
    if (pinned == selectedBackend_) {
        return displayName(pinned) + QStringLiteral(" is pinned until you change it.");
    }
    // Reached when a fallback is in use: with OpenAI preferred, no key and Whisper selected, it
    // names OpenAI, then the product, then Whisper. The single arg() call fills all three places
    // at once, so a percent sign in one value is not taken for a placeholder.
    return QStringLiteral(
               "%1 is selected, but %2 is currently using %3 until that engine is ready.")
        .arg(toRawValue(enginePreference_), product, displayName(selectedBackend_));
}

// The platform recognizer is tested first, so the active Whisper model is left untouched when it
// is available. Otherwise the selection is reconciled before readiness is read, so that the answer
// reflects the reconciled model. The selected backend does not change here.
bool TranscriptionEngineChoice::prepareLocalFallbackModelIfNeeded() {
    if (engineFactory_.platformSpeechAvailable()) {
        return true;
    }
    models_.reconcileActiveModelSelection();
    return engineFactory_.whisperModelReady();
}

// A preference that names any other engine keeps its current backend, whatever is downloaded or
// removed.
void TranscriptionEngineChoice::handleModelInventoryChange() {
    if (enginePreference_ != TranscriptionEnginePreference::automatic &&
        enginePreference_ != TranscriptionEnginePreference::whisper) {
        return;
    }
    followResolvedBackend();
}

void TranscriptionEngineChoice::followResolvedBackend() {
    // setSelectedBackend() notifies and stores on every assignment, so the comparison keeps an
    // unchanged result from causing either.
    if (const TranscriptionBackend resolved = resolvedBackendForCurrentConfiguration();
        resolved != selectedBackend_) {
        setSelectedBackend(resolved);
    }
}

QString TranscriptionEngineChoice::preparingModelStage(const WhisperModel& model) {
    return QStringLiteral("Preparing %1 — first run can take a minute…").arg(model.displayName);
}

} // namespace velmora
