#include "ShortcutChordLabel.h"

#include "VelmoraCore/Platform/X11/KeyCodes.h"
#include "VelmoraCore/Shortcuts/Hotkeys/ShortcutCaptureMonitorCoordinator.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace velmora::ShortcutChordLabel {
namespace {

QString keyWord(qint64 keyCode) {
    if (const std::optional<QString> phrase = KeyCodes::keyPhrase(keyCode)) {
        return *phrase;
    }
    if (keyCode < 0 || keyCode > std::numeric_limits<quint16>::max()) {
        return QStringLiteral("Key") + QString::number(keyCode);
    }
    return ShortcutCaptureMonitorCoordinator::keyName(static_cast<quint16>(keyCode));
}

} // namespace

QString text(qint64 keyCode, quint64 modifiers) {
    if (const std::optional<KeyCodes::ModifierKey> key = KeyCodes::modifierKey(keyCode)) {
        return key->phrase;
    }
    QStringList parts;
    for (const KeyCodes::ModifierFlag& flag :
         KeyCodes::modifierFlagsIn(static_cast<qint64>(modifiers))) {
        parts.append(flag.word);
    }
    parts.append(keyWord(keyCode));
    return parts.join(u'+');
}

} // namespace velmora::ShortcutChordLabel
