#pragma once

#include "VelmoraCore/Contracts/Keychain/KeychainAnswers.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

// The three keychain operations the program's secret stores use, as a plain
// value of functions so tests can stand in for the keychain; the composition
// root hands in the desktop's (SecretServiceKeychain::client, through an
// AnsweringKeychain, which gives up on a keyring that does not answer). Each
// answers with a status: 0 for success, or one of the failure codes below.
//
// An item is found by its service and account; an empty account means an
// item stored without one. Every function may be called from any thread.
struct KeychainClient {
    using Status = qint32;

    static constexpr Status success = 0;
    // No item matched.
    static constexpr Status itemNotFound = -25300;
    // The request cannot be carried out as given (for example a secret the
    // keychain cannot hold); nothing was read or written.
    static constexpr Status parameterError = -50;
    // The keychain service failed or could not be reached.
    static constexpr Status notAvailable = -25291;

    struct Query {
        QString service;
        QString account;

        bool operator==(const Query&) const = default;
    };

    // Reads the secret of the matching item into result.
    std::function<Status(const Query& query, std::optional<QByteArray>& result)> copyMatching;
    // Stores secret under the query's service and account, replacing the
    // secret of an item that is already there.
    std::function<Status(const Query& query, const QByteArray& secret)> add;
    // Removes the matching item; itemNotFound when there was none.
    std::function<Status(const Query& query)> deleteItem;
    // Whether the keychain answers; none for one that always does (the
    // tests' stand-ins).
    std::shared_ptr<const KeychainAnswers> answers;
};

} // namespace velmora
