#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A repair of the saved library store asked for outside recovery mode.
class HistoryPersistenceRepairError : public std::runtime_error {
public:
    enum class Kind { repairUnavailable };

    explicit HistoryPersistenceRepairError(Kind kind);

    Kind kind() const noexcept { return kind_; }
    // "The saved Library store can only be reset while Dantrel is already in
    // recovery mode."
    QString message() const;

private:
    Kind kind_;
};

} // namespace velmora
