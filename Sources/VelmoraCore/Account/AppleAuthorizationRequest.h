#pragma once

#include <QString>

#include <vector>

namespace velmora {

// What an Apple ID authorization may share.
enum class AppleAuthorizationScope { email, fullName };

// One Apple ID authorization request.
struct AppleAuthorizationRequest {
    std::vector<AppleAuthorizationScope> requestedScopes;
    // The hash of the raw nonce (AppleSignInNonce::hash), never the raw one.
    QString nonce;

    bool operator==(const AppleAuthorizationRequest&) const = default;
};

} // namespace velmora
