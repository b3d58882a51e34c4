/*
 * Keeps the published state of the local model server in step with the requests sent through
 * client_. A refresh replaces the list and the connection flag; a pull reports progress while it
 * streams, then ends in a stored error or a refresh; a delete edits the list without a new
 * listing. These operations are coroutines that may resume after the manager is gone, so each
 * takes a QPointer first and tests it after a wait before touching members. Pulls are registered
 * in pullTasks_ by model name with a generation number, and a running pull changes that model's
 * entries only while its number is still registered.
 */
#include "OllamaModelManager.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(ollamaLog, "com.dantrel.OllamaService")

constexpr int successStatus = 200;

const QString invalidURLError = QStringLiteral("Invalid Ollama URL");
const QString serverError = QStringLiteral("Server error");

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

OllamaModelManager& OllamaModelManager::shared() {
    return RootInstance<OllamaModelManager>::installed("OllamaModelManager");
}

// client_ is declared before defaults_, so it copies the shared pointer before the move; with the
// members in the other order it would receive null.
OllamaModelManager::OllamaModelManager(ProviderHTTPTransport& transport,
                                       std::shared_ptr<UserDefaultsStore> defaults, QObject* parent)
    : QObject(parent), client_(transport, defaults), defaults_(std::move(defaults)) {}

OllamaModelManager::~OllamaModelManager() {
    for (auto& [name, task] : pullTasks_) {
        task.stopSource.request_stop();
    }
}

QCoro::Task<void> OllamaModelManager::refreshModels() {
    const QPointer<OllamaModelManager> self(this);
    setChecking(true);
    std::optional<QList<OllamaModel>> listed;
    std::optional<QString> failure;
    try {
        listed = co_await client_.listModels();
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        setConnected(false);
        setLocalModels({});
        qCCritical(ollamaLog).noquote() << "Failed to list Ollama models:" << *failure;
    } else if (!listed) {
        setConnected(false);
    } else {
        // Names that compare as equal keep the server's order.
        std::stable_sort(listed->begin(), listed->end(),
                         [](const OllamaModel& a, const OllamaModel& b) {
                             return UnicodeTextSupport::compareCanonically(a.name, b.name) < 0;
                         });
        // The list is replaced before the flag, so a slot run directly from isConnectedChanged
        // already sees the new models.
        setLocalModels(std::move(*listed));
        setConnected(true);
        qCInfo(ollamaLog).noquote()
            << QStringLiteral("Refreshed Ollama models: %1 found").arg(localModels_.size());
    }
    setChecking(false);
}

// Replaces a running pull by overwriting its map entry. With the old pull at generation 4 and the
// new one at 5, ownsPull(name, 4) turns false, so whatever the old one still reports is dropped
// even if its stop request takes effect late.
void OllamaModelManager::pullModel(const QString& name) {
    if (const auto running = pullTasks_.find(name); running != pullTasks_.end()) {
        running->second.stopSource.request_stop();
    }
    setProgress(name, 0.0);
    removeError(name);
    // The entry comes first: the pull may end before runPull first waits.
    const quint64 generation = ++lastPullGeneration_;
    const std::stop_source stopSource;
    pullTasks_[name] = PullTask{generation, stopSource};
    // A QCoro task starts running at the call and carries on after its Task object is destroyed,
    // so letting pulling go out of scope does not end the download.
    const QCoro::Task<> pulling = runPull(name, generation, stopSource.get_token());
}

// name is taken by value because the coroutine still needs it after pullModel has returned and the
// caller's string may be gone.
QCoro::Task<void> OllamaModelManager::runPull(QString name, quint64 generation,
                                              std::stop_token stopToken) {
    const QPointer<OllamaModelManager> self(this);
    // self is tested before this is used, and the generation before progress is written, so a late
    // line from a replaced pull can't overwrite the new pull's fraction.
    const OllamaServerClient::ProgressHandler onProgress = [this, self, name,
                                                            generation](double fraction) {
        if (self && ownsPull(name, generation)) {
            setProgress(name, fraction);
        }
    };
    std::optional<OllamaServerClient::PullOutcome> outcome;
    std::optional<QString> failure;
    try {
        outcome = co_await client_.pull(name, onProgress, stopToken);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // A superseded pull leaves everything to the one that replaced it.
    if (!self || !ownsPull(name, generation)) {
        co_return;
    }
    if (failure) {
        qCCritical(ollamaLog).noquote()
            << QStringLiteral("Failed to pull model %1: %2").arg(name, *failure);
        finishPull(name, failure);
        co_return;
    }
    switch (*outcome) {
    case OllamaServerClient::PullOutcome::invalidURL:
        finishPull(name, invalidURLError);
        co_return;
    case OllamaServerClient::PullOutcome::serverError:
        finishPull(name, serverError);
        co_return;
    case OllamaServerClient::PullOutcome::succeeded:
    // A stream that ends without a success line is not recorded as an error; the listing below
    // shows whether the model is there.
    case OllamaServerClient::PullOutcome::streamEnded:
        break;
    }
    // Progress goes before the listing, but the task entry stays until after it, so isPulling
    // remains true while the list is refreshed.
    removeProgress(name);
    co_await refreshModels();
    if (!self) {
        co_return;
    }
    if (*outcome == OllamaServerClient::PullOutcome::succeeded) {
        qCInfo(ollamaLog).noquote() << "Successfully pulled model:" << name;
    }
    // A new pull of the same model may have started during the listing, and erasing by name alone
    // would remove its entry.
    if (ownsPull(name, generation)) {
        pullTasks_.erase(name);
    }
}

bool OllamaModelManager::ownsPull(const QString& name, quint64 generation) const {
    const auto task = pullTasks_.find(name);
    return task != pullTasks_.end() && task->second.generation == generation;
}

void OllamaModelManager::finishPull(const QString& name, const std::optional<QString>& error) {
    removeProgress(name);
    if (error) {
        setError(name, *error);
    }
    pullTasks_.erase(name);
}

QCoro::Task<void> OllamaModelManager::deleteModel(QString name) {
    const QPointer<OllamaModelManager> self(this);
    std::optional<int> status;
    try {
        status = co_await client_.deleteModel(name);
    } catch (const std::exception& error) {
        qCCritical(ollamaLog).noquote()
            << QStringLiteral("Failed to delete model %1: %2").arg(name, describe(error));
        co_return;
    }
    if (!self || !status) {
        co_return;
    }
    if (*status != successStatus) {
        qCCritical(ollamaLog).noquote() << QStringLiteral("Ollama delete returned status %1 for %2")
                                               .arg(QString::number(*status), name);
        co_return;
    }
    QList<OllamaModel> remaining = localModels_;
    remaining.removeIf([&](const OllamaModel& model) { return model.name == name; });
    setLocalModels(std::move(remaining));
    // setLocalModels has already run, so the replacement comes from the remaining list: deleting a
    // chosen "mistral" from "gemma2:2b" and "mistral" selects "gemma2:2b", and deleting that too
    // selects fallbackModelName.
    if (selectedModelName() == name) {
        setSelectedModelName(localModels_.isEmpty() ? fallbackModelName
                                                    : localModels_.constFirst().name);
    }
    qCInfo(ollamaLog).noquote() << "Deleted Ollama model:" << name;
}

void OllamaModelManager::selectModel(const QString& name) {
    setSelectedModelName(name);
}

// The tag counts: with only "llama3.2:latest" listed, "llama3.2" is not installed.
bool OllamaModelManager::isInstalled(const QString& name) const {
    return std::any_of(localModels_.begin(), localModels_.end(),
                       [&](const OllamaModel& model) { return model.name == name; });
}

QString OllamaModelManager::selectedModelName() const {
    return defaults_->string(AppPreferencesKeys::ollamaSelectedModel).value_or(fallbackModelName);
}

void OllamaModelManager::setSelectedModelName(const QString& name) {
    defaults_->setString(AppPreferencesKeys::ollamaSelectedModel, name);
}

void OllamaModelManager::setLocalModels(QList<OllamaModel> models) {
    localModels_ = std::move(models);
    Q_EMIT localModelsChanged();
}

// Signals without comparing, so isConnectedChanged also follows a refresh that leaves the flag as
// it was.
void OllamaModelManager::setConnected(bool connected) {
    isConnected_ = connected;
    Q_EMIT isConnectedChanged();
}

void OllamaModelManager::setChecking(bool checking) {
    isChecking_ = checking;
    Q_EMIT isCheckingChanged();
}

void OllamaModelManager::setProgress(const QString& name, double fraction) {
    pullProgress_.insert(name, fraction);
    Q_EMIT pullProgressChanged();
}

void OllamaModelManager::removeProgress(const QString& name) {
    pullProgress_.remove(name);
    Q_EMIT pullProgressChanged();
}

void OllamaModelManager::setError(const QString& name, const QString& error) {
    pullError_.insert(name, error);
    Q_EMIT pullErrorChanged();
}

void OllamaModelManager::removeError(const QString& name) {
    pullError_.remove(name);
    Q_EMIT pullErrorChanged();
}

} // namespace velmora
