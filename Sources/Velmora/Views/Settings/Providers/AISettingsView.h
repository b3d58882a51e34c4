#pragma once

#include "ProviderSettingsSurface.h"
#include "VelmoraCore/Enhancement/ProviderConnectionTest.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Support/Time/DelayedMainActorTask.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QComboBox;

namespace velmora {

class AIProviderKeySection;
class APIKeyManager;
class CloudDictationKeySection;
class OllamaModelManager;
class ProviderKeyStore;
class SSection;
class SToggle;
class SettingsSegmentedRow;
class UserDefaultsStore;

// The AI providers page: which group of outside providers is set up
// ("providerSettingsSurface"), and for it either the language-model
// providers (default provider, app-aware profiles, each cloud provider's
// key, connection test and consent, then the local model server panel) or
// the cloud speech-to-text providers (each one's key and consent).
//
// Keys are stored as they are typed, through a keyring queue off the main
// thread; a key the keyring took shows the saved mark for 2 s, one the
// keyring refused a warning instead, and the key stored before stays.
// Consents and preferences are written at once and followed when they
// change elsewhere. The key texts, test results and marks live as long as
// the page.
class AISettingsView final : public QWidget {
    Q_OBJECT

public:
    // How long a saved mark stays.
    static constexpr std::chrono::seconds savedMarkDuration{2};

    struct Services {
        APIKeyManager& keys;
        std::shared_ptr<UserDefaultsStore> defaults;
        ProviderConnectionTest connectionTest;
        OllamaModelManager& ollama;
        ContinuousClock& clock;
    };

    // Over the program's keyring, settings, transport and local server.
    explicit AISettingsView(Services services, QWidget* parent = nullptr);
    ~AISettingsView() override;

    ProviderSettingsSurface shownSurface() const;

    // The page's state, as the sections show it.
    QString apiKeyText(AIProvider provider) const;
    QString cloudAPIKeyText(CloudProvider provider) const;
    std::optional<AIProvider> recentlySavedProvider() const { return recentlySavedProvider_; }
    std::optional<CloudProvider> recentlySavedCloudProvider() const {
        return recentlySavedCloudProvider_;
    }
    std::optional<AIProvider> testingProvider() const { return testingProvider_; }
    std::optional<ProviderConnectionTest::Result> testStatus(AIProvider provider) const;
    // Keyring calls asked for and not answered yet.
    int pendingKeychainWork() const;

    AIProviderKeySection* aiSection(AIProvider provider) const;
    CloudDictationKeySection* cloudSection(CloudProvider provider) const;

    // Starts the connection test of provider with the key in its field,
    // unless a test runs already.
    void testConnection(AIProvider provider);
    // Reads every key from the keyring into the fields.
    void loadKeysFromKeychain();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SSection* buildSurfacePicker();
    QWidget* buildEnhancementSections();
    QWidget* buildCloudDictationSections();
    void connectSignals();

    QString storedSurfaceRaw() const;
    void refreshSurface();
    void refreshDefaultProvider();
    void refreshConsents();
    void refreshMarks();
    // Each key field says whether the keyring answers.
    void refreshKeyringNotice();
    void refreshTesting();

    void aiKeyEdited(AIProvider provider, const QString& text);
    void cloudKeyEdited(CloudProvider provider, const QString& text);
    void aiKeyStored(AIProvider provider, const QString& text, bool stored);
    void cloudKeyStored(CloudProvider provider, const QString& text, bool stored);
    void applyLoadedKeys(const std::map<AIProvider, QString>& ai,
                         const std::map<CloudProvider, QString>& cloud);
    void startSavedMarkTimer(std::function<void()> clearIfStill);
    void finishConnectionTest(AIProvider provider, const ProviderConnectionTest::Result& result);

    static QCoro::Task<> runConnectionTest(QPointer<AISettingsView> page,
                                           ProviderConnectionTest test, AIProvider provider,
                                           QString apiKey);

    APIKeyManager& keys_;
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const ProviderConnectionTest connectionTest_;
    OllamaModelManager& ollama_;
    ContinuousClock& clock_;
    std::unique_ptr<ProviderKeyStore> keyStore_;

    std::map<AIProvider, QString> apiKeys_;
    std::map<CloudProvider, QString> cloudAPIKeys_;
    std::map<AIProvider, ProviderConnectionTest::Result> testStatus_;
    std::optional<AIProvider> testingProvider_;
    std::optional<AIProvider> recentlySavedProvider_;
    std::optional<CloudProvider> recentlySavedCloudProvider_;
    std::set<AIProvider> refusedAIKeys_;
    std::set<CloudProvider> refusedCloudKeys_;
    // Fields typed into since the last load was asked for: the load leaves
    // them as typed.
    std::set<AIProvider> aiEditedDuringLoad_;
    std::set<CloudProvider> cloudEditedDuringLoad_;
    // The saved-mark timers, in the order they end; none is ever cancelled
    // while the page lives.
    std::deque<DelayedMainActorTask::Handle> markTimers_;

    SSection* surfacePicker_ = nullptr;
    SettingsSegmentedRow* focus_ = nullptr;
    QWidget* enhancement_ = nullptr;
    QWidget* cloudDictation_ = nullptr;
    QComboBox* defaultProvider_ = nullptr;
    SToggle* automaticProfiles_ = nullptr;
    std::map<AIProvider, AIProviderKeySection*> aiSections_;
    std::map<CloudProvider, CloudDictationKeySection*> cloudSections_;
};

} // namespace velmora
