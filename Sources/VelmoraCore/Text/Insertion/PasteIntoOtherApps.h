#pragma once

#include "VelmoraCore/Contracts/Insertion/KeystrokeRoadKind.h"

#include <QString>

#include <optional>

namespace velmora {

// What the settings say about how dictated text reaches other applications
// on this desktop: the road a paste takes now, or that the text can only be
// left on the clipboard, and what the user can do about it.
struct PasteIntoOtherApps {
    static inline const QString title = QStringLiteral("Paste into other apps");
    static inline const QString clipboardOnly = QStringLiteral("Clipboard only");
    static inline const QString askAgainText = QStringLiteral("Ask Again");

    // What the desktop offers now.
    struct Status {
        // The road a paste into the focused window takes; none when no road
        // reaches it.
        std::optional<KeystrokeRoadKind> road;
        bool waylandSession = false;
        // The desktop refused to let the program type; it asks again only
        // once the user chose to.
        bool refused = false;

        bool operator==(const Status&) const = default;
    };

    // The road's name, or clipboardOnly.
    QString value;
    QString detail;
    // Whether an "Ask Again" action lets the next dictation ask the desktop.
    bool offersAskingAgain = false;

    static PasteIntoOtherApps describe(const Status& status);

    bool operator==(const PasteIntoOtherApps&) const = default;
};

} // namespace velmora
