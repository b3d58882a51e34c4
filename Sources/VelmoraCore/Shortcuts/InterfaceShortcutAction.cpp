/*
 * Ties each interface action to the raw value it is saved under and to the English title and help
 * text shown for it, and turns a raw value back into its action. None of the switches has a
 * default branch, so a new action needs a case in each of them, and an entry in
 * allInterfaceShortcutActions, which the reverse lookup goes through.
 */
#include "InterfaceShortcutAction.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(InterfaceShortcutAction action) {
    switch (action) {
    case InterfaceShortcutAction::openSettings:
        return QStringLiteral("openSettings");
    case InterfaceShortcutAction::copyLatestTranscription:
        return QStringLiteral("copyLatestTranscription");
    case InterfaceShortcutAction::saveEditedHistoryRecord:
        return QStringLiteral("saveEditedHistoryRecord");
    }
    // Only a value outside the enumeration gets here, which is undefined behaviour in a release
    // build, so an unchecked integer must not be cast to the enumeration.
    Q_UNREACHABLE();
    return {};
}

std::optional<InterfaceShortcutAction>
interfaceShortcutActionFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allInterfaceShortcutActions, rawValue);
}

QString title(InterfaceShortcutAction action) {
    switch (action) {
    case InterfaceShortcutAction::openSettings:
        return QStringLiteral("Open settings");
    case InterfaceShortcutAction::copyLatestTranscription:
        return QStringLiteral("Copy latest transcription");
    case InterfaceShortcutAction::saveEditedHistoryRecord:
        return QStringLiteral("Save edited Library record");
    }
    Q_UNREACHABLE();
    return {};
}

QString helpText(InterfaceShortcutAction action) {
    switch (action) {
    case InterfaceShortcutAction::openSettings:
        return QStringLiteral("Open app settings from the tray.");
    case InterfaceShortcutAction::copyLatestTranscription:
        return QStringLiteral("Copy the latest transcription from the tray card.");
    case InterfaceShortcutAction::saveEditedHistoryRecord:
        return QStringLiteral("Save changes in the Library edit sheet.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
