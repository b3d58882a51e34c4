/*
 * Supplies two keychain clients for tests: one backed by maps in memory, with failures set per
 * service, and one that passes calls to the real Secret Service under prefixed service names. Both
 * fill in the same three functions of KeychainClient, so code under test can take either.
 */
#pragma once

#include "VelmoraCore/Contracts/Keychain/KeychainClient.h"
#include "VelmoraCore/Platform/Desktop/SecretServiceKeychain.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace velmora::test {

// A keychain in memory whose answers a test can turn into failures, and that
// remembers every request.
class FakeKeychain {
public:
    using Status = KeychainClient::Status;
    using Query = KeychainClient::Query;

    // The defaults let QMap::value() create one for an absent key. The constructor isn't explicit,
    // so a test can assign a bare status where no data is needed.
    struct ScriptedRead {
        ScriptedRead(Status status = KeychainClient::itemNotFound,
                     std::optional<QByteArray> data = std::nullopt)
            : status(status), data(std::move(data)) {}

        Status status;
        std::optional<QByteArray> data;
    };

    // Items and failures are looked up by service alone, while requests keep the full query.
    struct State {
        QMap<QString, QByteArray> items; // by service; tests use no accounts
        QMap<QString, ScriptedRead> scriptedReads;
        QMap<QString, Status> failingAdds;
        QMap<QString, Status> failingDeletes;
        QList<std::pair<QString, Query>> requests;
    };

    // Each function holds its own shared pointer to the state, so a client may outlive the
    // FakeKeychain, and changes made through state() reach clients already handed out.
    KeychainClient client() const {
        KeychainClient client;
        client.copyMatching = [state = state_](const Query& query,
                                               std::optional<QByteArray>& result) -> Status {
            // Logged before the outcome is decided, as in add and delete below, so refused
            // requests are listed too.
            state->requests.append({QStringLiteral("read"), query});
            // A scripted read wins over a stored item and isn't used up: it answers every read of
            // that service until the test removes it.
            if (state->scriptedReads.contains(query.service)) {
                const ScriptedRead read = state->scriptedReads.value(query.service);
                result = read.data;
                return read.status;
            }
            if (!state->items.contains(query.service)) {
                return KeychainClient::itemNotFound;
            }
            result = state->items.value(query.service);
            return KeychainClient::success;
        };
        client.add = [state = state_](const Query& query, const QByteArray& secret) -> Status {
            state->requests.append({QStringLiteral("add"), query});
            // A failing add leaves an earlier secret in place; a successful one replaces it.
            if (state->failingAdds.contains(query.service)) {
                return state->failingAdds.value(query.service);
            }
            state->items.insert(query.service, secret);
            return KeychainClient::success;
        };
        client.deleteItem = [state = state_](const Query& query) -> Status {
            state->requests.append({QStringLiteral("delete"), query});
            // The item survives a failing delete, so a later read still finds it.
            if (state->failingDeletes.contains(query.service)) {
                return state->failingDeletes.value(query.service);
            }
            return state->items.remove(query.service) > 0 ? KeychainClient::success
                                                          : KeychainClient::itemNotFound;
        };
        return client;
    }

    State& state() const { return *state_; }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The desktop's Secret Service (the test session's keyring) with every
// service name moved under prefix, so a test never touches real keys and
// runs never see each other's items.
inline KeychainClient prefixedLiveKeychain(const QString& prefix) {
    const KeychainClient live = SecretServiceKeychain::client();
    // Takes the query by value, so the caller's copy keeps its name. With the prefix "run1." the
    // service "login" becomes "run1.login", and the account is unchanged.
    const auto moved = [prefix](KeychainClient::Query query) {
        query.service.prepend(prefix);
        return query;
    };
    KeychainClient client;
    // The functions capture live and moved by value because both locals are gone once the client
    // is returned.
    client.copyMatching = [live, moved](const KeychainClient::Query& query,
                                        std::optional<QByteArray>& result) {
        return live.copyMatching(moved(query), result);
    };
    client.add = [live, moved](const KeychainClient::Query& query, const QByteArray& secret) {
        return live.add(moved(query), secret);
    };
    client.deleteItem = [live, moved](const KeychainClient::Query& query) {
        return live.deleteItem(moved(query));
    };
    return client;
}

} // namespace velmora::test
