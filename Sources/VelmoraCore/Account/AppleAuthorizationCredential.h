#pragma once

#include "VelmoraCore/Account/PersonNameComponents.h"

#include <QByteArray>

#include <optional>

namespace velmora {

// What an Apple ID authorization yields.
struct AppleAuthorizationCredential {
    // The signed identity token, as the authorization returned it.
    std::optional<QByteArray> identityToken;
    // The name the user chose to share, when there is one.
    std::optional<PersonNameComponents> fullName;

    bool operator==(const AppleAuthorizationCredential&) const = default;
};

} // namespace velmora
