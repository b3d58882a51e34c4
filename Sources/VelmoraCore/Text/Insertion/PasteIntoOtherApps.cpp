#include "PasteIntoOtherApps.h"

namespace velmora {

PasteIntoOtherApps PasteIntoOtherApps::describe(const Status& status) {
    if (status.refused) {
        return {keystrokeRoadTitle(KeystrokeRoadKind::remoteDesktopPortal),
                QStringLiteral("Your desktop did not let Dantrel type into other apps: dictated "
                               "text stays on the clipboard, press Ctrl+V to paste it. Ask Again "
                               "lets the next dictation ask the desktop once more."),
                true};
    }
    if (!status.road) {
        return {clipboardOnly,
                status.waylandSession
                    ? QStringLiteral("This desktop offers Dantrel no way to type into other "
                                     "apps: dictated text stays on the clipboard, press Ctrl+V "
                                     "to paste it. On GNOME and KDE, installing xdg-desktop-portal "
                                     "with the desktop's portal backend lets Dantrel paste.")
                    : QStringLiteral("The X display offers no XTest extension: dictated text "
                                     "stays on the clipboard, press Ctrl+V to paste it."),
                false};
    }
    switch (*status.road) {
    case KeystrokeRoadKind::x11Keystrokes:
        return {keystrokeRoadTitle(*status.road),
                QStringLiteral("Dantrel pastes with a keystroke through the X display."), false};
    case KeystrokeRoadKind::waylandVirtualKeyboard:
        return {keystrokeRoadTitle(*status.road),
                QStringLiteral("The compositor lets Dantrel type the paste keystroke into the "
                               "focused window."),
                false};
    case KeystrokeRoadKind::remoteDesktopPortal:
        return {keystrokeRoadTitle(*status.road),
                QStringLiteral("The desktop asks once whether Dantrel may type into other apps; "
                               "Dantrel only ever types the paste keystroke, never your text."),
                false};
    }
    return {clipboardOnly, {}, false};
}

} // namespace velmora
