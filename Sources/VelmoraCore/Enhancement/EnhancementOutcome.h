#pragma once

#include <QString>

namespace velmora {

// What the latest language-model enhancement did, with a note for the user.
struct EnhancementOutcome {
    enum class Case {
        // The provider's rewrite passed the integrity gate and is used.
        success,
        // The Smart mode was cleaned locally instead of by a provider.
        localSuccess,
        // No provider or no key: the text is used as dictated.
        skipped,
        // The provider was unavailable, failed or gave an unusable rewrite.
        failed,
    };

    Case outcome = Case::skipped;
    QString note{};

    bool operator==(const EnhancementOutcome&) const = default;
};

} // namespace velmora
