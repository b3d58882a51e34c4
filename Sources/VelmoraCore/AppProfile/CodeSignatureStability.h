#pragma once

#include <QString>

#include <optional>

namespace velmora {

// How the running copy of the program is signed. Linux programs carry no
// code signature, so there every copy reads `unknown`, which the install
// rules treat as stable.
class CodeSignatureStability {
public:
    enum class Kind {
        certificateBacked,
        adHoc,
        // The platform's "unsigned".
        unsignedCode,
        unknown,
    };

    static CodeSignatureStability certificateBacked(std::optional<QString> teamIdentifier);
    static CodeSignatureStability adHoc();
    static CodeSignatureStability unsignedCode();
    static CodeSignatureStability unknown();

    Kind kind() const { return kind_; }
    // Only a certificate-backed signature carries one.
    const std::optional<QString>& teamIdentifier() const { return teamIdentifier_; }

    bool operator==(const CodeSignatureStability&) const = default;

private:
    CodeSignatureStability(Kind kind, std::optional<QString> teamIdentifier)
        : kind_(kind), teamIdentifier_(std::move(teamIdentifier)) {}

    Kind kind_;
    std::optional<QString> teamIdentifier_;
};

} // namespace velmora
