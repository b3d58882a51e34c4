#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The parts of a person's name that an identity provider shares.
struct PersonNameComponents {
    std::optional<QString> givenName;
    std::optional<QString> familyName;

    // The name as it is shown: the given name, then the family name,
    // separated by a space; the parts that are missing or blank are left
    // out.
    QString formatted() const;

    bool operator==(const PersonNameComponents&) const = default;
};

} // namespace velmora
