/*
 * Builds signature values through named factories. The constructor is private, so a team
 * identifier can only accompany the certificate-backed kind, and even there it may be absent.
 */
#include "CodeSignatureStability.h"

namespace velmora {

CodeSignatureStability
CodeSignatureStability::certificateBacked(std::optional<QString> teamIdentifier) {
    return {Kind::certificateBacked, std::move(teamIdentifier)};
}

CodeSignatureStability CodeSignatureStability::adHoc() {
    return {Kind::adHoc, std::nullopt};
}

CodeSignatureStability CodeSignatureStability::unsignedCode() {
    return {Kind::unsignedCode, std::nullopt};
}

CodeSignatureStability CodeSignatureStability::unknown() {
    return {Kind::unknown, std::nullopt};
}

} // namespace velmora
