#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadKind.h"
#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadPermission.h"

#include <QString>

#include <optional>

namespace velmora {

// What the settings and the diagnostics say about how dictated text reaches
// other applications on this desktop: the way a paste takes now and where
// the desktop's permission for it stands, or that the text can only be left
// on the clipboard, and what the user can do about it.
struct PasteIntoOtherApps {
    static inline const QString title = QStringLiteral("How text reaches your apps");
    static inline const QString clipboardOnly = QStringLiteral("Clipboard only");
    static inline const QString askAgainText = QStringLiteral("Ask Again");

    // What the desktop offers now.
    struct Status {
        // The road a paste into the focused window takes; none when no road
        // reaches it.
        std::optional<KeystrokeRoadKind> road;
        bool waylandSession = false;
        KeystrokeRoadPermission permission = KeystrokeRoadPermission::allowed;
        // The desktop keeps its answer between runs (a restore token).
        bool keepsPermission = false;

        bool operator==(const Status&) const = default;
    };

    // The way's name and, where the desktop asks, its permission's state
    // ("Remote input · Refused"), or clipboardOnly.
    QString value;
    QString detail;
    // Whether an "Ask Again" action lets the next dictation ask the desktop.
    bool offersAskingAgain = false;
    // The text may not reach the focused app (refused, failed, none): a
    // blocker for the diagnostics.
    bool needsAttention = false;

    static PasteIntoOtherApps describe(const Status& status);
    // The way's name as the user reads it ("Virtual keyboard").
    static QString wayName(KeystrokeRoadKind road);
    // How often the desktop asks, for the portal's road.
    static QString askingSentence(bool keepsPermission);

    bool operator==(const PasteIntoOtherApps&) const = default;
};

} // namespace velmora
