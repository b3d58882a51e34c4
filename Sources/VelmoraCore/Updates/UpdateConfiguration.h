#pragma once

#include <QString>

#include <optional>

namespace velmora {

class UpdateBundle;

// Whether a bundle carries a usable update configuration, and why not when
// it does not.
struct UpdateConfiguration {
    bool isUsable = false;
    std::optional<QString> warning;

    // The checks in order, the first that fails giving the one warning:
    // a feed address ("Missing DantrelUpdateFeedURL."), an https address
    // ("DantrelUpdateFeedURL must be HTTPS."), a public key ("Missing
    // DantrelUpdatePublicEDKey.") that is not the placeholder ("Dantrel
    // Updater public key is still the release-blocking placeholder.").
    static UpdateConfiguration check(const UpdateBundle& bundle);

    // The entry's text trimmed of white space and line breaks; none when the
    // entry is absent, not a text or blank.
    static std::optional<QString> trimmedText(const UpdateBundle& bundle, QLatin1StringView key);

    bool operator==(const UpdateConfiguration&) const = default;
};

} // namespace velmora
