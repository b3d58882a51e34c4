/*
 * Converts chords and whole binding maps to JSON and back. Encoding nests one object per member
 * name; decoding checks the root, then each member, and lets the first JsonReadError leave the
 * function, so a caller gets either the whole map or none of it.
 */
#include "ModeShortcut.h"

#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace velmora {
namespace {

const QString keyCodeKey = QStringLiteral("keyCode");
const QString modifierFlagsKey = QStringLiteral("modifierFlags");
const QString displayKey = QStringLiteral("display");

} // namespace

QJsonObject ModeShortcut::toJson() const {
    // QJsonValue holds signed 64-bit integers, so the mask is cast on the way out. A mask with bit
    // 63 set would come out negative, and fromJson refuses negative masks.
    return {
        {keyCodeKey, keyCode},
        {modifierFlagsKey, static_cast<qint64>(modifierFlags)},
        {displayKey, display},
    };
}

ModeShortcut ModeShortcut::fromJson(const QJsonObject& object, const QString& path) {
    ModeShortcut shortcut;
    shortcut.keyCode = JsonMemberReader::requiredInteger(object, path, keyCodeKey);
    const qint64 flags = JsonMemberReader::requiredInteger(object, path, modifierFlagsKey);
    if (flags < 0) {
        throw JsonReadError::wrongType(JsonMemberReader::memberPath(path, modifierFlagsKey));
    }
    shortcut.modifierFlags = static_cast<quint64>(flags);
    shortcut.display = JsonMemberReader::requiredString(object, path, displayKey);
    return shortcut;
}

QByteArray encodeModeShortcutMap(const ModeShortcutMap& shortcuts) {
    QJsonObject object;
    for (auto entry = shortcuts.cbegin(); entry != shortcuts.cend(); ++entry) {
        object.insert(entry.key(), entry.value().toJson());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ModeShortcutMap decodeModeShortcutMap(const QByteArray& data) {
    const QJsonObject object =
        JsonMemberReader::requireObject(JsonMemberReader::parseDocument(data), QString());
    ModeShortcutMap shortcuts;
    for (auto member = object.constBegin(); member != object.constEnd(); ++member) {
        const QString& name = member.key();
        // The member name doubles as the error path, so a chord without a key code under
        // openSettings is reported as openSettings.keyCode.
        shortcuts.insert(name, ModeShortcut::fromJson(
                                   JsonMemberReader::requireObject(member.value(), name), name));
    }
    return shortcuts;
}

} // namespace velmora
