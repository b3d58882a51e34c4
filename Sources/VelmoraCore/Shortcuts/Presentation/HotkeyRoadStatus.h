#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"
#include "VelmoraCore/Contracts/Hotkeys/HotkeySourceCapabilities.h"

#include <QObject>
#include <QString>

#include <functional>

namespace velmora {

// What the views may know about the road the global hotkey takes now, and
// the two things they may ask of it: the desktop's own dialog to change the
// binding, and a line put on the clipboard. The composition root builds one
// and keeps it in step with the road it chose. Main thread only.
class HotkeyRoadStatus : public QObject {
    Q_OBJECT

public:
    // Why the road in use is not the one the session would take.
    enum class Reason {
        none,
        // No session bus: the desktop's shortcuts cannot be asked.
        noSessionBus,
        // The desktop's shortcut service refused or did not answer.
        portalDeclined,
    };

    using QObject::QObject;

    virtual HotkeyRoad road() const = 0;
    virtual Reason reason() const = 0;
    virtual HotkeySourceCapabilities capabilities() const = 0;
    // The desktop runs a command once per press (GNOME's custom shortcuts):
    // no release ever arrives.
    virtual bool onlyTapsArrive() const = 0;
    // $XDG_CURRENT_DESKTOP: the desktop's names, colon-separated.
    virtual QString currentDesktop() const = 0;
    // The desktop is KDE Plasma (its "Legacy X11 App Support" can let the X11
    // source see a modifier on its own).
    virtual bool isKdeDesktop() const = 0;
    // The recording hotkey's trigger as the desktop describes it (the
    // portal's words; on GNOME's compositor road the key of the custom
    // shortcut that runs `dantrel --hotkey`); empty when the desktop has not
    // bound it or gave no words for it.
    virtual QString desktopTrigger() const = 0;
    // The compositor's binding has run `dantrel --hotkey` in this session,
    // so the user has bound the hotkey there.
    virtual bool compositorBindingSeen() const = 0;
    // The "Press it now" check saw a modifier key on its own arrive on this
    // desktop, so the portal's road can observe a modifier-only hotkey
    // instead of binding it; remembered from run to run for this desktop
    // until a check sees none.
    virtual bool modifierAloneArrives() const = 0;

    // Opens the desktop's dialog for the binding (or binds again where it
    // has none); `done` says whether the desktop took the request.
    virtual void changeShortcut(std::function<void(bool accepted)> done) = 0;
    // Puts text on the clipboard; false when it is not there afterwards.
    virtual bool copyToClipboard(const QString& text) = 0;
    // The "Press it now" check ended: a modifier key arrived or none did.
    virtual void modifierArrivalChecked(bool arrived) = 0;

Q_SIGNALS:
    // The road, the desktop's trigger or what has been seen changed.
    void changed();
};

} // namespace velmora
