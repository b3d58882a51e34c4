/*
 * Stands in for the system keychain through a KeychainClient whose three functions work on one
 * shared State. Each function logs its call first, then looks for a planned failure, and only then
 * touches the items, so failed calls are logged but change nothing. Copies of the keychain and all
 * clients made from it share the same items, which live as long as any of them does. No lock
 * guards the state, so calls must not overlap between threads.
 */
#pragma once

#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velmora::test {

// A keychain in memory, items by service and account, that remembers every
// call in order and answers chosen calls with a failure status instead.
class MemoryKeychain {
public:
    using Status = KeychainClient::Status;
    using Key = std::pair<QString, QString>; // service, account

    struct Call {
        QString operation; // "read", "add" or "delete"
        QString service;
        QString account;

        bool operator==(const Call&) const = default;
    };

    // A planned failure holds for every matching call until its entry is removed.
    struct State {
        QMap<Key, QByteArray> items;
        QMap<Key, Status> failingReads;
        QMap<Key, Status> failingAdds;
        QMap<Key, Status> failingDeletes;
        QList<Call> calls;
    };

    KeychainClient client() const {
        KeychainClient client;
        // The result is assigned only on success; on a failure or a missing item it keeps what the
        // caller passed in.
        client.copyMatching = [state = state_](const KeychainClient::Query& query,
                                               std::optional<QByteArray>& result) -> Status {
            const Key key{query.service, query.account};
            state->calls.append({QStringLiteral("read"), query.service, query.account});
            if (state->failingReads.contains(key)) {
                return state->failingReads.value(key);
            }
            if (!state->items.contains(key)) {
                return KeychainClient::itemNotFound;
            }
            result = state->items.value(key);
            return KeychainClient::success;
        };
        client.add = [state = state_](const KeychainClient::Query& query,
                                      const QByteArray& secret) -> Status {
            const Key key{query.service, query.account};
            state->calls.append({QStringLiteral("add"), query.service, query.account});
            if (state->failingAdds.contains(key)) {
                return state->failingAdds.value(key);
            }
            // Adding under an existing key replaces the secret and still reports success.
            state->items.insert(key, secret);
            return KeychainClient::success;
        };
        client.deleteItem = [state = state_](const KeychainClient::Query& query) -> Status {
            const Key key{query.service, query.account};
            state->calls.append({QStringLiteral("delete"), query.service, query.account});
            if (state->failingDeletes.contains(key)) {
                return state->failingDeletes.value(key);
            }
            // A key holds at most one item, so remove returns 1 or 0, and deleting twice gives
            // success, then itemNotFound.
            return state->items.remove(key) > 0 ? KeychainClient::success
                                                : KeychainClient::itemNotFound;
        };
        return client;
    }

    // Lets a test plan failures and read or clear the log, even through a const keychain.
    State& state() const { return *state_; }

    // Like put, reads the items directly: nothing is logged and planned failures do not apply.
    std::optional<QByteArray> item(const QString& service, const QString& account) const {
        const auto found = state_->items.constFind({service, account});
        return found == state_->items.cend() ? std::nullopt : std::optional(*found);
    }
    void put(const QString& service, const QString& account, const QByteArray& secret) const {
        state_->items.insert({service, account}, secret);
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace velmora::test
