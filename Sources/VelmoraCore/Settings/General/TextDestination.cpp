/*
 * Converts a destination to and from its text form and its Boolean settings. The flags written for
 * a destination read back as the same one: notes gives {false, false, true}, and
 * runningNotesEnabled true gives notes again.
 */
#include "TextDestination.h"

namespace velmora {

QString toRawValue(TextDestination destination) {
    switch (destination) {
    case TextDestination::paste:
        return QStringLiteral("paste");
    case TextDestination::clipboard:
        return QStringLiteral("clipboard");
    case TextDestination::notes:
        return QStringLiteral("notes");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<TextDestination> textDestinationFromRawValue(const QString& rawValue) {
    // Compares against toRawValue itself, so the two directions cannot drift apart; a new
    // destination must also join allTextDestinations to be found here.
    for (const TextDestination destination : allTextDestinations) {
        if (toRawValue(destination) == rawValue) {
            return destination;
        }
    }
    return std::nullopt;
}

TextDestination textDestination(bool runningNotesEnabled, bool clipboardOnly) {
    if (runningNotesEnabled) {
        return TextDestination::notes;
    }
    return clipboardOnly ? TextDestination::clipboard : TextDestination::paste;
}

TextDestinationFlags flags(TextDestination destination) {
    return {
        .autoPaste = destination == TextDestination::paste,
        .clipboardOnly = destination == TextDestination::clipboard,
        .runningNotesEnabled = destination == TextDestination::notes,
    };
}

} // namespace velmora
