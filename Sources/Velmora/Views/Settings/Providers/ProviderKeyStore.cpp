/*
 * Runs each keyring read or write on a serial queue and carries its result back as a queued call
 * on the store's own thread. The public calls differ only in the work they pass to run, which
 * counts the request, executes it and then hands the result to done.
 */
#include "ProviderKeyStore.h"

#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace velmora {

ProviderKeyStore::ProviderKeyStore(APIKeyManager& keys) : keys_(keys) {}

ProviderKeyStore::~ProviderKeyStore() = default;

template <typename Result>
void ProviderKeyStore::run(std::function<Result()> work, std::function<void(const Result&)> done) {
    // Changed only here and in the posted answer, both on the store's thread as long as callers
    // stay on it, so the count needs no lock.
    ++pending_;
    // The answer is posted to the store: Qt drops it once the store is gone.
    queue_.async([this, work = std::move(work), done = std::move(done)] {
        Result result = work();
        QMetaObject::invokeMethod(
            this,
            [this, done, result = std::move(result)] {
                // Lowered first, so done already sees its own call as answered: with two
                // outstanding, the first done reads pendingCount() as 1.
                --pending_;
                done(result);
            },
            Qt::QueuedConnection);
    });
}

void ProviderKeyStore::load(std::function<void(const LoadedKeys&)> done) {
    run<LoadedKeys>(
        [&keys = keys_] {
            LoadedKeys loaded;
            for (const AIProvider provider : allAIProviders) {
                // Ollama gets no entry in the map, so a lookup must allow for its absence.
                if (provider != AIProvider::ollama) {
                    loaded.ai[provider] = keys.getAIAPIKey(provider).value_or(QString());
                }
            }
            for (const CloudProvider provider : allCloudProviders) {
                loaded.cloud[provider] = keys.getAPIKey(provider).value_or(QString());
            }
            return loaded;
        },
        std::move(done));
}

void ProviderKeyStore::storeAIKey(AIProvider provider, const QString& text,
                                  std::function<void(bool)> done) {
    run<bool>([&keys = keys_, provider, text] { return keys.setAIAPIKey(text, provider); },
              std::move(done));
}

void ProviderKeyStore::storeCloudKey(CloudProvider provider, const QString& text,
                                     std::function<void(bool)> done) {
    run<bool>([&keys = keys_, provider, text] { return keys.setAPIKey(text, provider); },
              std::move(done));
}

} // namespace velmora
