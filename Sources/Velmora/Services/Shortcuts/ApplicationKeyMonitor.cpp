/*
 * Watches key events through a filter on the whole application and translates them into the stored
 * key codes and flags that the hotkey handlers expect. Modifier keys go out as flag changes, other
 * keys as down or up, and for those the handler's answer decides whether the event goes on to the
 * program. The set of held modifier keys lives across events, to supply the left and right bits
 * that Qt's modifiers lack.
 */
#include "ApplicationKeyMonitor.h"

#include "Velmora/Services/Desktop/ApplicationFocus.h"
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppStoreHotkeyTranslation.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <memory>

namespace velmora {
namespace {

// Maps Alt to the option flag and Meta to the command flag. Other Qt modifiers, such as the
// keypad's, are dropped, so Ctrl+Alt gives controlFlag | optionFlag with or without them.
quint64 storedFlags(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        flags |= KeyCodes::shiftFlag;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        flags |= KeyCodes::controlFlag;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        flags |= KeyCodes::optionFlag;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        flags |= KeyCodes::commandFlag;
    }
    return flags;
}

} // namespace

ApplicationKeyMonitor::ApplicationKeyMonitor(AppHotkeyMonitorCoordinator::MonitorHandlers handlers,
                                             QObject* parent)
    : QObject(parent), handlers_(std::move(handlers)) {
    // The application object must already exist here. From this point the filter runs for events
    // of every object on the main thread.
    QCoreApplication::instance()->installEventFilter(this);
}

ApplicationKeyMonitor::~ApplicationKeyMonitor() {
    // The monitor may outlive the application object, and then there is no filter left to remove.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

AppHotkeyMonitorCoordinator::AddMonitor ApplicationKeyMonitor::localMonitor() {
    return [](AppHotkeyMonitorCoordinator::MonitorHandlers handlers)
               -> AppHotkeyMonitorCoordinator::MonitorToken {
        // The token owns the monitor: when its last copy goes, the destructor ends the watching.
        return std::make_shared<ApplicationKeyMonitor>(std::move(handlers));
    };
}

bool ApplicationKeyMonitor::isApplicationActive() {
    return ApplicationFocus::isInFront();
}

bool ApplicationKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    // Each key event reaches the filter once for its window; the widgets
    // it travels through afterwards are not asked again.
    if (event->type() == QEvent::ApplicationDeactivate) {
        // Keys released in another application are not seen here.
        modifierKeysDown_.clear();
        return false;
    }
    // Comes after the deactivation test because Qt sends that event to the application object,
    // which is not a window and would be turned away here.
    if (!watched->isWindowType()) {
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        return handleKey(static_cast<const QKeyEvent&>(*event), true);
    }
    if (event->type() == QEvent::KeyRelease) {
        return handleKey(static_cast<const QKeyEvent&>(*event), false);
    }
    return false;
}

bool ApplicationKeyMonitor::handleKey(const QKeyEvent& key, bool isPress) {
    // Uses the native key symbol rather than Qt's key. A key without a stored code is left to the
    // program and reaches no handler.
    const std::optional<qint64> keyCode = KeyCodes::keyCode(key.nativeVirtualKey());
    if (!keyCode) {
        return false;
    }
    if (AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(*keyCode)) {
        if (isPress) {
            modifierKeysDown_.insert(*keyCode);
        } else {
            modifierKeysDown_.erase(*keyCode);
        }
    }
    // For a modifier key Qt reports the modifiers as they are after the key,
    // as a flags change carries them; the device bits tell left from right.
    quint64 flags = storedFlags(key.modifiers());
    // The set was updated above, so a modifier's press carries its own bit and its release does
    // not. With both Shift keys down, releasing the left one leaves the right one's bit.
    for (const qint64 down : modifierKeysDown_) {
        flags |= AppStoreHotkeyTranslation::deviceModifierBit(down).value_or(0);
    }
    const HotkeyKeyEvent event{static_cast<quint16>(*keyCode), flags, key.isAutoRepeat()};
    if (AppStoreHotkeyTranslation::modifierVirtualKeyCodes().contains(*keyCode)) {
        // Returning false lets the program see the modifier too, whatever the handler does.
        handlers_.handleFlagsChanged(event);
        return false;
    }
    // True stops the event here, so the focused widget never receives that key.
    return isPress ? handlers_.handleHotkeyDown(event) : handlers_.handleHotkeyUp(event);
}

} // namespace velmora
