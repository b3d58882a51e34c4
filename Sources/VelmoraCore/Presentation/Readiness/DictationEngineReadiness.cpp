/*
 * Reduces the engine choice, model files, downloads, key and sign-in to one verdict, from which
 * the texts and the fix are then read. evaluate fills in the engine name and branches by kind of
 * backend; local engines go on to localReadiness, which also sets the model and download fraction.
 * The remaining methods only switch on the stored state, so they agree with one another as long as
 * the fields come from the same evaluate call.
 */
#include "DictationEngineReadiness.h"

#include "VelmoraCore/Engines/Selection/LocalModelPickerState.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

using State = DictationEngineReadiness::State;

QString modelName(const std::optional<WhisperModel>& model) {
    return model ? model->displayName : QStringLiteral("a Whisper model");
}

QString modelNameWithSize(const std::optional<WhisperModel>& model) {
    return model ? WhisperModelCatalog::nameWithSize(*model) : modelName(model);
}

int percent(double fraction) {
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0));
}

// Expects a verdict whose engineName is already set and fills in the rest. The order decides: a
// model on disk comes first, then a running download, then the offer of the recommended model. So
// an intact model stays ready while another one downloads.
DictationEngineReadiness localReadiness(const DictationEngineReadiness::Inputs& inputs,
                                        DictationEngineReadiness verdict) {
    const LocalModelPickerState picker(inputs.activeModelId, inputs.downloadedModels, false);
    // The check for an empty list also protects first() below, which needs at least one element.
    if (!picker.needsDownload() && !inputs.downloadedModels.isEmpty()) {
        // The active model, else the first downloaded one the engine would
        // take.
        const WhisperModel used = picker.selectedModel.value_or(inputs.downloadedModels.first());
        verdict.model = used;
        if (!inputs.damagedModelIds.contains(used.id)) {
            verdict.state = State::ready;
        } else if (const auto again = inputs.downloadProgress.constFind(used.id);
                   again != inputs.downloadProgress.cend()) {
            // Downloaded again over the damaged file.
            verdict.state = State::modelDownloading;
            verdict.downloadFraction = *again;
        } else {
            verdict.state = State::modelDamaged;
        }
        return verdict;
    }
    if (!inputs.downloadProgress.isEmpty()) {
        // QMap is sorted by key, so with several downloads the smallest id is reported, not the
        // one that started first or got furthest. firstKey needs the non-empty map checked above.
        const QString id = inputs.downloadProgress.firstKey();
        verdict.state = State::modelDownloading;
        verdict.model = WhisperModelCatalog::model(id);
        verdict.downloadFraction = inputs.downloadProgress.value(id);
        return verdict;
    }
    verdict.state = State::noModel;
    verdict.model = inputs.recommendedModel;
    return verdict;
}

} // namespace

DictationEngineReadiness DictationEngineReadiness::evaluate(const Inputs& inputs) {
    DictationEngineReadiness verdict;
    verdict.engineName = displayName(inputs.selectedBackend);
    if (requiresLocalModel(inputs.selectedBackend)) {
        return localReadiness(inputs, std::move(verdict));
    }
    // Tested before the general cloud branch, so sign-in alone decides for this backend and
    // hasCloudKey is not consulted.
    if (inputs.selectedBackend == TranscriptionBackend::dantrelCloud) {
        verdict.state = inputs.isSignedIn ? State::ready : State::signedOut;
        return verdict;
    }
    if (isCloud(inputs.selectedBackend)) {
        verdict.state = inputs.hasCloudKey ? State::ready : State::cloudWithoutKey;
    }
    // A backend that matched none of the branches keeps the default state, ready.
    return verdict;
}

// Wider than asking whether fix() is downloadModel: a running download counts here too, although
// it leaves nothing to do.
bool DictationEngineReadiness::needsLocalModel() const {
    return state == State::noModel || state == State::modelDownloading ||
           state == State::modelDamaged;
}

DictationEngineReadiness::Fix DictationEngineReadiness::fix() const {
    switch (state) {
    case State::noModel:
    case State::modelDamaged:
        return Fix::downloadModel;
    case State::cloudWithoutKey:
        return Fix::addAPIKey;
    case State::signedOut:
        return Fix::signIn;
    case State::ready:
    // The download is already under way, so no action is offered.
    case State::modelDownloading:
        return Fix::none;
    }
    return Fix::none;
}

QString DictationEngineReadiness::headline() const {
    switch (state) {
    case State::ready:
        return QStringLiteral("Ready to capture your voice");
    case State::noModel:
        return noModelHeadline;
    case State::modelDownloading:
        return QStringLiteral("Downloading ") + modelName(model) + QStringLiteral("…");
    case State::modelDamaged:
        return modelName(model) + QStringLiteral(" would not load");
    case State::cloudWithoutKey:
        return engineName + QStringLiteral(" needs an API key");
    case State::signedOut:
        return QStringLiteral("Sign in to use ") + engineName;
    }
    return {};
}

QString DictationEngineReadiness::detail() const {
    switch (state) {
    case State::ready:
        // evaluate sets a model only for local engines, so its presence picks the wording: a named
        // model on this computer, or an engine that is set up.
        return model ? modelName(model) + QStringLiteral(" is on this computer and loads when you "
                                                         "start dictating.")
                     : engineName + QStringLiteral(" is set up and can transcribe now.");
    case State::noModel:
        return noModelDetail;
    case State::modelDownloading:
        return QStringLiteral("Dictation can start once ") + modelName(model) +
               QStringLiteral(" has downloaded (") + QString::number(percent(downloadFraction)) +
               QStringLiteral("%).");
    case State::modelDamaged:
        return QStringLiteral("The downloaded file of ") + modelName(model) +
               QStringLiteral(" is damaged, so nothing can be transcribed. Download it again.");
    case State::cloudWithoutKey:
        return QStringLiteral("Add your ") + engineName +
               QStringLiteral(" API key in Setup › Speech Engine, or choose a local model.");
    case State::signedOut:
        return engineName + QStringLiteral(" transcribes only while you are signed in. Sign in, "
                                           "or choose a local model.");
    }
    return {};
}

QString DictationEngineReadiness::fixTitle() const {
    switch (fix()) {
    case Fix::downloadModel:
        // fix() gives downloadModel for both a missing and a damaged model, so the state is asked
        // again to tell them apart.
        return state == State::modelDamaged
                   ? QStringLiteral("Download again")
                   : QStringLiteral("Download ") + modelNameWithSize(model);
    case Fix::addAPIKey:
        return QStringLiteral("Add API key");
    case Fix::signIn:
        return QStringLiteral("Sign in");
    case Fix::none:
        return {};
    }
    return {};
}

QString DictationEngineReadiness::statusValue() const {
    switch (state) {
    case State::ready:
        return QStringLiteral("Ready");
    case State::noModel:
        return QStringLiteral("No model");
    case State::modelDownloading:
        // Uses the same rounding as detail(), so both show the same percentage.
        return QStringLiteral("Downloading ") + QString::number(percent(downloadFraction)) +
               QStringLiteral("%");
    case State::modelDamaged:
        return QStringLiteral("Damaged");
    case State::cloudWithoutKey:
        return QStringLiteral("Needs API key");
    case State::signedOut:
        return QStringLiteral("Signed out");
    }
    return {};
}

} // namespace velmora
