/*
 * Reads, stores and deletes provider keys through the keychain client and builds transcription
 * engines from them. A read tries the current service first and then the legacy one, and may move
 * a legacy key forward, so even const getters can write to the keychain. Writes replace the
 * current item before the legacy one is deleted, so a refused write loses nothing. Changes to
 * transcription keys are announced by a signal, while changes to language-model keys are not.
 */
#include "APIKeyManager.h"

#include "VelmoraCore/Engines/Cloud/CloudCircuitBreakerTranscriptionEngine.h"
#include "VelmoraCore/Engines/Cloud/DeepgramEngine.h"
#include "VelmoraCore/Engines/Cloud/GroqEngine.h"
#include "VelmoraCore/Engines/Cloud/OpenAIWhisperEngine.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QLoggingCategory>
#include <QStringDecoder>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(apiKeyLog, "com.dantrel.APIKeyManager")

KeychainClient::Query itemQuery(const QString& service) {
    // Reads, adds and deletes build their query here, so they address the same item for a given
    // service.
    return {service, QString()};
}

// The decoder replaces malformed bytes instead of failing, so the error flag has to be checked:
// without it a damaged item would come back as a different, plausible-looking key.
std::optional<QString> decodedUtf8(const QByteArray& data) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(data);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

std::shared_ptr<TranscriptionEngine> providerEngine(CloudProvider provider, const QString& apiKey,
                                                    const QString& model,
                                                    const CloudProviderConsent& consent,
                                                    const ProviderEndpoints& endpoints,
                                                    ProviderHTTPTransport& transport) {
    // The switch has no default: a new provider needs its own case, because running past it is
    // undefined behaviour.
    switch (provider) {
    case CloudProvider::openAI:
        return std::make_shared<OpenAIWhisperEngine>(apiKey, model, consent, endpoints, transport);
    case CloudProvider::deepgram:
        return std::make_shared<DeepgramEngine>(apiKey, model, consent, endpoints, transport);
    case CloudProvider::groq:
        return std::make_shared<GroqEngine>(apiKey, model, consent, endpoints, transport);
    }
    Q_UNREACHABLE();
    return nullptr;
}

} // namespace

APIKeyManager& APIKeyManager::shared() {
    return RootInstance<APIKeyManager>::installed("APIKeyManager");
}

APIKeyManager::APIKeyManager(KeychainClient keychain, AppPreferences preferences,
                             ProviderEndpoints endpoints)
    : keychain_(std::move(keychain))
    , preferences_(std::move(preferences))
    , endpoints_(std::move(endpoints)) {
    // A client without an answers object is accepted; the manager then emits no keyring signals
    // and keyringNotAnswering() stays false. Passing this as context ends the connection with the
    // manager and runs the lambda on the manager's thread.
    if (keychain_.answers) {
        // A keyring that answers again holds the keys that read as none
        // meanwhile; one that stops answering loses them for now.
        connect(keychain_.answers.get(), &KeychainAnswers::stateChanged, this, [this] {
            Q_EMIT keyringAnswersChanged();
            Q_EMIT transcriptionKeysChanged();
        });
    }
}

bool APIKeyManager::keyringNotAnswering() const {
    return keychain_.answers && keychain_.answers->state() == KeychainAnswers::State::notAnswering;
}

// This is a full read, with the same copy-forward of a legacy key, and it is false for an
// unreadable key as well as for an absent one.
bool APIKeyManager::hasAPIKey(CloudProvider provider) const {
    return getAPIKey(provider).has_value();
}

std::optional<QString> APIKeyManager::getAPIKey(CloudProvider provider) const {
    return readKeychainKey(keychainKey(provider), legacyKeychainKey(provider));
}

bool APIKeyManager::setAPIKey(const QString& key, CloudProvider provider) const {
    const bool stored =
        storeKey(key, keychainKey(provider), legacyKeychainKey(provider), toRawValue(provider));
    // A blank key also counts as stored, so clearing a key through this method is announced too; a
    // refused write emits nothing.
    if (stored) {
        Q_EMIT transcriptionKeysChanged();
    }
    return stored;
}

void APIKeyManager::deleteAPIKey(CloudProvider provider) const {
    deleteKeychainKey(keychainKey(provider));
    // Both items have to go: a legacy item left behind would be found by the next read and copied
    // forward, bringing the deleted key back.
    deleteKeychainKey(legacyKeychainKey(provider));
    Q_EMIT transcriptionKeysChanged();
}

std::optional<QString> APIKeyManager::getAIAPIKey(AIProvider provider) const {
    return readKeychainKey(keychainKey(provider), legacyKeychainKey(provider));
}

bool APIKeyManager::setAIAPIKey(const QString& key, AIProvider provider) const {
    return storeKey(key, keychainKey(provider), legacyKeychainKey(provider), toRawValue(provider));
}

std::unique_ptr<TranscriptionEngine>
APIKeyManager::makeEngine(CloudProvider provider, const std::optional<QString>& model,
                          std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker,
                          ProviderHTTPTransport& transport) const {
    // The key is read once, here, and handed over as text; a key stored later reaches engines
    // built after that.
    const QString apiKey = getAPIKey(provider).value_or(QString());
    const QString chosenModel = model.value_or(defaultModel(provider));
    return std::make_unique<CloudCircuitBreakerTranscriptionEngine>(
        provider,
        providerEngine(provider, apiKey, chosenModel, CloudProviderConsent(preferences_),
                       endpoints_, transport),
        std::move(circuitBreaker));
}

std::optional<QString> APIKeyManager::readKeychainKeyRaw(const QString& service,
                                                         KeychainClient::Status* status) const {
    std::optional<QByteArray> data;
    const KeychainClient::Status readStatus = keychain_.copyMatching(itemQuery(service), data);
    // The status is handed out before the data is judged, so a caller can tell an absent item
    // (itemNotFound) from one that exists but yields no key, such as a blank one (success).
    if (status != nullptr) {
        *status = readStatus;
    }
    if (readStatus == KeychainClient::itemNotFound) {
        return std::nullopt;
    }
    if (readStatus == KeychainClient::success && data) {
        if (const std::optional<QString> text = decodedUtf8(*data)) {
            const QString key = text->trimmed();
            return key.isEmpty() ? std::nullopt : std::optional<QString>(key);
        }
    }
    // Bytes that are not valid UTF-8 end up here too, so the logged status can be the success
    // code.
    qCCritical(apiKeyLog, "Keychain read failed for %s: %d", qUtf8Printable(service), readStatus);
    return std::nullopt;
}

std::optional<QString> APIKeyManager::readKeychainKey(const QString& service,
                                                      const QString& legacyService) const {
    // For example, a current item holding only spaces gives no key but the status success: the
    // legacy key is then returned without being copied. With itemNotFound the same legacy key is
    // copied first.
    KeychainClient::Status currentStatus = KeychainClient::success;
    if (std::optional<QString> key = readKeychainKeyRaw(service, &currentStatus)) {
        return key;
    }
    std::optional<QString> legacyKey = readKeychainKeyRaw(legacyService);
    if (!legacyKey) {
        return std::nullopt;
    }
    // Copying forward adds an item, and adding replaces: only copy into a
    // service that holds no item, so an unreadable current item is never
    // overwritten by an older key.
    if (currentStatus != KeychainClient::itemNotFound) {
        return legacyKey;
    }
    const KeychainClient::Status status = addKeychainKey(*legacyKey, service);
    // The key is returned whether or not the copy worked. After a failed copy the legacy item
    // stays, so the next read finds it and tries again.
    if (status == KeychainClient::success) {
        deleteKeychainKey(legacyService);
    } else {
        qCCritical(apiKeyLog, "Keychain copy-forward failed for %s: %d", qUtf8Printable(service),
                   status);
    }
    return legacyKey;
}

KeychainClient::Status APIKeyManager::addKeychainKey(const QString& key,
                                                     const QString& service) const {
    // Converting a lone surrogate to UTF-8 would substitute another character and store a key the
    // user never entered. The error is returned before the keychain is touched, and storeKey
    // treats it like a refused write.
    if (!key.isValidUtf16()) {
        return KeychainClient::parameterError;
    }
    return keychain_.add(itemQuery(service), key.toUtf8());
}

bool APIKeyManager::storeKey(const QString& key, const QString& service,
                             const QString& legacyService, const QString& providerName) const {
    // Trimming comes before the emptiness test: " abc " is stored as "abc", while a key of spaces
    // alone takes the delete path.
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty()) {
        deleteKeychainKey(service);
        deleteKeychainKey(legacyService);
        return true;
    }
    // The new key replaces the current item in one step, and the older item
    // goes only once the new key is stored: a refused write leaves whatever
    // key was stored before.
    const KeychainClient::Status status = addKeychainKey(trimmed, service);
    if (status != KeychainClient::success) {
        qCCritical(apiKeyLog, "Keychain write failed for %s: %d", qUtf8Printable(providerName),
                   status);
        return false;
    }
    deleteKeychainKey(legacyService);
    return true;
}

void APIKeyManager::deleteKeychainKey(const QString& service) const {
    const KeychainClient::Status status = keychain_.deleteItem(itemQuery(service));
    // A missing item counts as deleted. That is the ordinary case for legacy services, which are
    // cleared after each successful write whether or not they hold anything.
    if (status != KeychainClient::success && status != KeychainClient::itemNotFound) {
        qCCritical(apiKeyLog, "Keychain delete failed for %s: %d", qUtf8Printable(service), status);
    }
}

} // namespace velmora
