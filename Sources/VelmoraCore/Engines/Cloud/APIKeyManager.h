#pragma once

#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace velmora {

enum class AIProvider;
class CloudProviderCircuitBreaker;
class ProviderHTTPTransport;
class TranscriptionEngine;

// The user's API keys for the cloud speech-to-text and language-model
// providers, kept in the keychain and never anywhere else. Each key is one
// item found by its service name alone ("com.dantrel.apikey.<provider>",
// "com.dantrel.ai.apikey.<provider>"), holding the key's UTF-8 bytes trimmed
// of white space. A key found only under the older "com.velmora." service is
// copied to its current service when it is read (when that service holds no
// item at all), and the older item removed once the copy succeeded.
//
// Nothing is cached: every call goes to the keychain (a keyring known not to
// answer fails every call at once, see KeychainAnswers). Keychain failures never
// throw: reads give nothing, failed deletes are logged, a failed write returns
// false and leaves the key that was stored before. Logs name services,
// providers and statuses, never a key. Usable from any thread; a change of a
// transcription key is told on the thread that made it.
class APIKeyManager final : public QObject {
    Q_OBJECT

public:
    // The keys in the desktop's Secret Service; engines built with the
    // application's preferences and the providers' real hosts.
    static APIKeyManager& shared();

    explicit APIKeyManager(KeychainClient keychain, AppPreferences preferences,
                           ProviderEndpoints endpoints = {});

    APIKeyManager(const APIKeyManager&) = delete;
    APIKeyManager& operator=(const APIKeyManager&) = delete;

    // Whether the keyring is known not to answer: every key reads as none
    // and none can be stored until it answers again. Main thread.
    bool keyringNotAnswering() const;

    bool hasAPIKey(CloudProvider provider) const;
    std::optional<QString> getAPIKey(CloudProvider provider) const;
    // Stores the trimmed key; a key that is empty once trimmed deletes the
    // stored one and returns true. False when the keychain refused the write,
    // in which case the previous key is still stored.
    bool setAPIKey(const QString& key, CloudProvider provider) const;
    // Removes the current and the older item.
    void deleteAPIKey(CloudProvider provider) const;

    std::optional<QString> getAIAPIKey(AIProvider provider) const;
    // The language-model key, stored as setAPIKey stores a transcription
    // key: trimmed, an empty key deleting, a refused write keeping the key
    // stored before and returning false.
    bool setAIAPIKey(const QString& key, AIProvider provider) const;

    // The provider's engine with its stored key (empty when none is stored,
    // so the engine reports the missing key when used), the model given or
    // else the provider's default, and consent read from the preferences;
    // wrapped in the circuit breaker. Its uploads go through transport, which
    // must outlive the engine.
    std::unique_ptr<TranscriptionEngine>
    makeEngine(CloudProvider provider, const std::optional<QString>& model,
               std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker,
               ProviderHTTPTransport& transport) const;

Q_SIGNALS:
    // A transcription provider's key was stored or removed (setAPIKey,
    // deleteAPIKey): which engines can run may have changed.
    void transcriptionKeysChanged() const;
    // The keyring started or stopped answering: every key may read
    // otherwise now (transcriptionKeysChanged follows). On the main thread.
    void keyringAnswersChanged() const;

private:
    // The trimmed key stored under service; nothing when there is none, it is
    // blank or it cannot be read. status receives the keychain's answer.
    std::optional<QString> readKeychainKeyRaw(const QString& service,
                                              KeychainClient::Status* status = nullptr) const;
    std::optional<QString> readKeychainKey(const QString& service,
                                           const QString& legacyService) const;
    KeychainClient::Status addKeychainKey(const QString& key, const QString& service) const;
    // What setAPIKey and setAIAPIKey share; providerName names the provider
    // in the log line of a refused write.
    bool storeKey(const QString& key, const QString& service, const QString& legacyService,
                  const QString& providerName) const;
    void deleteKeychainKey(const QString& service) const;

    KeychainClient keychain_;
    AppPreferences preferences_;
    ProviderEndpoints endpoints_;
};

} // namespace velmora
