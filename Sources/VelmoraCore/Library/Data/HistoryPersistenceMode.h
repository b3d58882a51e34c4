#pragma once

#include <QString>

namespace velmora {

// Whether the library runs on its saved store or, because that could not be
// opened or failed a write, on a temporary in-memory store. Decided when the
// library manager is made; changes at most once afterwards, to temporary
// recovery, when a write to the saved store fails.
struct HistoryPersistenceMode {
    enum class Kind { persistent, temporaryRecovery };

    Kind kind = Kind::persistent;
    // In temporary recovery: the description of the error that kept the
    // saved store closed or made its write fail.
    QString message;

    static HistoryPersistenceMode persistent() { return {}; }
    static HistoryPersistenceMode temporaryRecovery(QString message) {
        return {Kind::temporaryRecovery, std::move(message)};
    }
    bool isTemporaryRecovery() const { return kind == Kind::temporaryRecovery; }

    bool operator==(const HistoryPersistenceMode&) const = default;
};

} // namespace velmora
