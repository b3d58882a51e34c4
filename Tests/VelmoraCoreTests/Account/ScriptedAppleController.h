#pragma once

#include "VelmoraCore/Account/AppleAuthorizationControllerProtocol.h"

#include <exception>
#include <variant>
#include <vector>

namespace velmora::test {

// Stands in for the Apple ID sheet: answers each request with the scripted
// credential or failure and remembers the requests.
class ScriptedAppleController final : public AppleAuthorizationControllerProtocol {
public:
    std::variant<AppleAuthorizationCredential, std::exception_ptr> answer =
        AppleAuthorizationCredential{
            .identityToken = QByteArray("apple-identity-token"),
            .fullName = PersonNameComponents{.givenName = QStringLiteral("Ada"),
                                             .familyName = QStringLiteral("Lovelace")}};
    std::vector<AppleAuthorizationRequest> requests;

    QCoro::Task<AppleAuthorizationCredential>
    authorize(AppleAuthorizationRequest request) override {
        requests.push_back(request);
        if (const auto* failure = std::get_if<std::exception_ptr>(&answer)) {
            std::rethrow_exception(*failure);
        }
        co_return AppleAuthorizationCredential(std::get<AppleAuthorizationCredential>(answer));
    }
};

} // namespace velmora::test
