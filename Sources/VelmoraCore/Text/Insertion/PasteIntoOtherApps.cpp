/*
 * Turns what the desktop currently offers for pasting into the value, detail sentence and two
 * flags shown to the user. describe() handles a missing road first, then picks the wording by
 * road. The portal's road is the only one whose result depends on the permission: permissionWord()
 * supplies the end of the value and remoteInputDetail() the sentence. Nothing is stored or queried
 * here; the answer follows from the Status passed in.
 */
#include "PasteIntoOtherApps.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora {

namespace {

using Permission = KeystrokeRoadPermission;

QString permissionWord(Permission permission) {
    switch (permission) {
    case Permission::allowed:
        return QStringLiteral("Allowed");
    case Permission::willAsk:
        return QStringLiteral("Will ask");
    case Permission::asking:
        return QStringLiteral("Asking now");
    case Permission::refused:
        return QStringLiteral("Refused");
    case Permission::failed:
        return QStringLiteral("Failed");
    }
    // Reached only by a value outside the enumerators above. With no default case, compilers can
    // warn when a new permission lacks a word.
    return {};
}

const QString& product() {
    return AppBranding::displayName;
}

QString remoteInputDetail(const PasteIntoOtherApps::Status& status) {
    const QString onlyTheChord = product() + QStringLiteral(" only ever types the paste keystroke, "
                                                            "never your text.");
    // Allowed and willAsk share one text, since how often the desktop asks depends on
    // keepsPermission and not on whether it has asked yet. The other states replace that sentence
    // with what happens to the dictated text.
    switch (status.permission) {
    case Permission::allowed:
    case Permission::willAsk:
        return PasteIntoOtherApps::askingSentence(status.keepsPermission) + u' ' + onlyTheChord;
    case Permission::asking:
        return QStringLiteral("Your desktop is asking whether ") + product() +
               QStringLiteral(" may type into other apps; the dictated text is on the clipboard "
                              "meanwhile.");
    case Permission::refused:
        return QStringLiteral("Your desktop did not let ") + product() +
               QStringLiteral(" type into other apps: dictated text stays on the clipboard, "
                              "press Ctrl+V to paste it. Ask Again lets the next dictation ask "
                              "the desktop once more.");
    case Permission::failed:
        return QStringLiteral("Your desktop could not start remote input: dictated text stays "
                              "on the clipboard, press Ctrl+V to paste it. The next dictation "
                              "tries again.");
    }
    return {};
}

} // namespace

QString PasteIntoOtherApps::wayName(KeystrokeRoadKind road) {
    switch (road) {
    case KeystrokeRoadKind::x11Keystrokes:
        return QStringLiteral("X11 keystrokes");
    case KeystrokeRoadKind::waylandVirtualKeyboard:
        return QStringLiteral("Virtual keyboard");
    case KeystrokeRoadKind::remoteDesktopPortal:
        return QStringLiteral("Remote input");
    }
    return {};
}

QString PasteIntoOtherApps::askingSentence(bool keepsPermission) {
    return keepsPermission
               ? QStringLiteral("The desktop asks once whether ") + product() +
                     QStringLiteral(" may type into other apps, and remembers your answer.")
               : QStringLiteral("Your desktop asks once each time ") + product() +
                     QStringLiteral(" starts whether it may type into other apps.");
}

// Each return fills the fields in declaration order: value, detail, offersAskingAgain,
// needsAttention. The last two are both bool, so swapping them would still compile.
PasteIntoOtherApps PasteIntoOtherApps::describe(const Status& status) {
    // Without a road the permission is not consulted. The session type only selects which advice
    // is given, and there is nothing to ask again, so only needsAttention is set.
    if (!status.road) {
        return {clipboardOnly,
                status.waylandSession
                    ? QStringLiteral("This desktop offers Dantrel no way to type into other "
                                     "apps: dictated text stays on the clipboard, press Ctrl+V "
                                     "to paste it. On GNOME and KDE, installing xdg-desktop-portal "
                                     "with the desktop's portal backend lets Dantrel paste.")
                    : QStringLiteral("The X display offers no XTest extension: dictated text "
                                     "stays on the clipboard, press Ctrl+V to paste it."),
                false, true};
    }
    const QString name = wayName(*status.road);
    switch (*status.road) {
    case KeystrokeRoadKind::x11Keystrokes:
        return {name, QStringLiteral("Dantrel pastes with a keystroke through the X display."),
                false, false};
    case KeystrokeRoadKind::waylandVirtualKeyboard:
        return {name,
                QStringLiteral("The compositor lets Dantrel type the paste keystroke into the "
                               "focused window."),
                false, false};
    // Refused gives "Remote input · Refused" with both flags set. Failed sets only needsAttention,
    // because the next dictation tries again without the user's action. Allowed, willAsk and
    // asking set neither.
    case KeystrokeRoadKind::remoteDesktopPortal:
        return {name + QStringLiteral(" · ") + permissionWord(status.permission),
                remoteInputDetail(status), status.permission == Permission::refused,
                status.permission == Permission::refused ||
                    status.permission == Permission::failed};
    }
    // A road value outside the three cases is reported like a missing road, but with an empty
    // detail.
    return {clipboardOnly, {}, false, true};
}

} // namespace velmora
