#pragma once

#include "VelmoraCore/Providers/LocalModelServer/OllamaModel.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaServerClient.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;
class UserDefaultsStore;

// The application's view of the local model server: the installed models,
// whether the server answered the last listing, the downloads (pulls) under
// way with their progress, the failed ones with their error, and the chosen
// local model ("ollamaSelectedModel"). No operation fails: failures show in
// the published state and the log ("com.dantrel.OllamaService"), failed
// deletes in the log alone. Every change of a published value is followed by
// its changed signal. Main thread only.
class OllamaModelManager final : public QObject {
    Q_OBJECT

public:
    // The local model chosen when none is stored or none is left.
    static inline const QString fallbackModelName = QStringLiteral("llama3.2");

    // Over the shared transport and the application's settings; created on
    // first use, contacts nothing by itself and lives for the whole run.
    static OllamaModelManager& shared();

    OllamaModelManager(ProviderHTTPTransport& transport,
                       std::shared_ptr<UserDefaultsStore> defaults, QObject* parent = nullptr);
    // Stops the pulls still running; they end without touching anything.
    ~OllamaModelManager() override;

    // The models of the last successful listing, sorted by name.
    const QList<OllamaModel>& localModels() const { return localModels_; }
    // The last completed listing succeeded.
    bool isConnected() const { return isConnected_; }
    // A listing is under way.
    bool isChecking() const { return isChecking_; }
    // The completed fraction of each running pull, by model name.
    const QMap<QString, double>& pullProgress() const { return pullProgress_; }
    // The failure text of each model whose last pull failed.
    const QMap<QString, QString>& pullError() const { return pullError_; }
    // True from the start of a pull of the model until it has wholly ended,
    // the closing listing included.
    bool isPulling(const QString& name) const { return pullTasks_.contains(name); }

    // Lists the installed models. A failed status or an address that forms no
    // URL keeps the list; a transport or decoding failure empties it; either
    // leaves isConnected false.
    QCoro::Task<void> refreshModels();
    // Starts downloading the model in a task of its own and returns at once.
    // A pull of the same model still running is cancelled and ends quietly:
    // from now on the new pull owns the model's progress and error.
    void pullModel(const QString& name);
    // Deletes the model on the server; on success drops it from the list
    // and, when it was the chosen model, chooses the first remaining one (or
    // fallbackModelName).
    QCoro::Task<void> deleteModel(QString name);
    // Stores the choice; whether the model is installed is not checked.
    void selectModel(const QString& name);
    // Some listed model has exactly this name.
    bool isInstalled(const QString& name) const;

    // The stored choice, or fallbackModelName.
    QString selectedModelName() const;
    void setSelectedModelName(const QString& name);

Q_SIGNALS:
    void localModelsChanged();
    void isConnectedChanged();
    void isCheckingChanged();
    void pullProgressChanged();
    void pullErrorChanged();

private:
    struct PullTask {
        // Tells this pull from an earlier or later one of the same model.
        quint64 generation = 0;
        std::stop_source stopSource;
    };

    QCoro::Task<void> runPull(QString name, quint64 generation, std::stop_token stopToken);
    bool ownsPull(const QString& name, quint64 generation) const;
    // Ends a pull that still owns its entries: no progress, the error (if
    // any) and no task entry.
    void finishPull(const QString& name, const std::optional<QString>& error);

    void setLocalModels(QList<OllamaModel> models);
    void setConnected(bool connected);
    void setChecking(bool checking);
    void setProgress(const QString& name, double fraction);
    void removeProgress(const QString& name);
    void setError(const QString& name, const QString& error);
    void removeError(const QString& name);

    OllamaServerClient client_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    QList<OllamaModel> localModels_;
    bool isConnected_ = false;
    bool isChecking_ = false;
    QMap<QString, double> pullProgress_;
    QMap<QString, QString> pullError_;
    std::map<QString, PullTask> pullTasks_;
    quint64 lastPullGeneration_ = 0;
};

} // namespace velmora
