#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Automation/URLSchemeAction.h"

#include <QLatin1StringView>
#include <QUrl>

namespace velmora {

// Turns an incoming link into the action it asks for. Links drive the
// program from scripts and shortcuts, in two schemes, velmora:// and
// dantrel://:
//   <scheme>://record                       start recording
//   <scheme>://stop                         stop recording
//   <scheme>://mode/<mode name>             switch the active mode
//   <scheme>://transcribe?file=<file>       transcribe a local file
// The file is a file URL or an absolute path, percent-encoded; it must be an
// existing regular file with an audio or video extension the converter
// accepts. A link never names anything else: other schemes, hosts and
// addresses give `unknown`. Decides nothing else; its only side effect is
// logging, where a file path is always written redacted.
struct URLSchemeHandler {
    static constexpr QLatin1StringView scheme{"velmora"};
    // The product's own scheme, which the sign-in callback also uses.
    static constexpr QLatin1StringView productScheme{"dantrel"};

    AppDistributionChannel distributionChannel;

    explicit URLSchemeHandler(AppDistributionChannel channel) : distributionChannel(channel) {}

    // Always returns an action; `unknown` for anything refused, or when the
    // channel does not offer URL automation.
    URLSchemeAction parse(const QUrl& url) const;

    bool operator==(const URLSchemeHandler&) const = default;

private:
    static URLSchemeAction parseTranscribe(const QUrl& url);
};

} // namespace velmora
