#pragma once

#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace velmora {

class APIKeyManager;

// The providers page's way to the keyring. Every call runs on a thread of
// its own, one after another in the order asked, so a slow or locked
// keyring never holds up the window and a later key never lands before an
// earlier one; each answer comes back on the main thread. Destroying the
// store finishes the calls already asked for (a key typed last is still
// stored) and drops their answers.
class ProviderKeyStore final : public QObject {
    Q_OBJECT

public:
    // The stored keys, the empty text for none or an unreadable keyring.
    struct LoadedKeys {
        std::map<AIProvider, QString> ai;
        std::map<CloudProvider, QString> cloud;
    };

    // keys must outlive the store.
    explicit ProviderKeyStore(APIKeyManager& keys);
    ~ProviderKeyStore() override;

    // Reads the key of every cloud language-model provider and every
    // transcription provider.
    void load(std::function<void(const LoadedKeys&)> done);
    // Stores the key (APIKeyManager::setAIAPIKey, setAPIKey); done learns
    // whether the keyring took it.
    void storeAIKey(AIProvider provider, const QString& text, std::function<void(bool)> done);
    void storeCloudKey(CloudProvider provider, const QString& text, std::function<void(bool)> done);

    // Calls asked for whose answers have not come back yet.
    int pendingCount() const { return pending_; }

private:
    template <typename Result>
    void run(std::function<Result()> work, std::function<void(const Result&)> done);

    APIKeyManager& keys_;
    int pending_ = 0;
    // Last, so it finishes its calls before anything else of the store goes.
    SerialDispatchQueue queue_{QStringLiteral("com.dantrel.ProviderKeyStore")};
};

} // namespace velmora
