#pragma once

#include <QString>

namespace velmora {

// Whether the library runs on its saved store or, because that could not be
// opened, on a temporary in-memory store. Decided once when the library
// manager is made.
struct HistoryPersistenceMode {
    enum class Kind { persistent, temporaryRecovery };

    Kind kind = Kind::persistent;
    // In temporary recovery: the description of the error that kept the
    // saved store closed.
    QString message;

    static HistoryPersistenceMode persistent() { return {}; }
    static HistoryPersistenceMode temporaryRecovery(QString message) {
        return {Kind::temporaryRecovery, std::move(message)};
    }
    bool isTemporaryRecovery() const { return kind == Kind::temporaryRecovery; }

    bool operator==(const HistoryPersistenceMode&) const = default;
};

} // namespace velmora
