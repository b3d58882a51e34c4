/*
 * Maps hotkey commands to their words and back; parsing compares against toRawValue(), so both
 * directions share one spelling.
 */
#include "HotkeyCommand.h"

namespace velmora {

QString toRawValue(HotkeyCommand command) {
    switch (command) {
    case HotkeyCommand::press:
        return QStringLiteral("press");
    case HotkeyCommand::release:
        return QStringLiteral("release");
    case HotkeyCommand::tap:
        break;
    }
    return QStringLiteral("tap");
}

std::optional<HotkeyCommand> hotkeyCommandFromRawValue(const QString& rawValue) {
    // A new command must be listed here too, or its word is not recognised. Matching is
    // case-sensitive: "Press" gives none.
    for (const HotkeyCommand command :
         {HotkeyCommand::press, HotkeyCommand::release, HotkeyCommand::tap}) {
        if (toRawValue(command) == rawValue) {
            return command;
        }
    }
    return std::nullopt;
}

} // namespace velmora
