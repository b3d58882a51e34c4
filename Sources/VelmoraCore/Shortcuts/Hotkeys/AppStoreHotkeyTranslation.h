#pragma once

#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"
#include "VelmoraCore/Contracts/Hotkeys/ModifierKeyBits.h"
#include "VelmoraCore/Contracts/Hotkeys/PortalShortcutBinding.h"
#include "VelmoraCore/Contracts/Hotkeys/StoredHotkeyCodes.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppHotkeyShortcutRoutingCoordinator.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

class UserDefaultsStore;

// The stored recording hotkey seen as what a registered-hotkey service can
// take (a regular key with modifiers), a modifier key used alone, or a
// modifier key that cannot serve alone; and the tables that tell the eight
// usable modifier keys apart, left from right, in an event's modifier flags.
struct AppStoreHotkeyTranslation {
    struct Registration {
        enum class Kind {
            // carbonKeyCode with carbonModifiers (registered-hotkey bits).
            chord,
            // keyCode alone; modifiersRaw is its generic modifier bit.
            modifierOnly,
            // Caps Lock or Fn: not usable alone.
            modifierOnlyUnsupported,
        };

        Kind kind = Kind::chord;
        quint32 carbonKeyCode = 0;
        quint32 carbonModifiers = 0;
        qint64 keyCode = 0;
        qint64 modifiersRaw = 0;

        static Registration chord(quint32 carbonKeyCode, quint32 carbonModifiers) {
            return {Kind::chord, carbonKeyCode, carbonModifiers};
        }
        static Registration modifierOnly(qint64 keyCode, qint64 modifiersRaw) {
            return {Kind::modifierOnly, 0, 0, keyCode, modifiersRaw};
        }
        static Registration modifierOnlyUnsupported() { return {Kind::modifierOnlyUnsupported}; }

        bool operator==(const Registration&) const = default;
    };

    // The generic modifier bits of the stored format.
    static constexpr qint64 nsShiftBit = KeyCodes::shiftFlag;
    static constexpr qint64 nsControlBit = KeyCodes::controlFlag;
    static constexpr qint64 nsOptionBit = KeyCodes::optionFlag;
    static constexpr qint64 nsCommandBit = KeyCodes::commandFlag;
    // Every device-side (left or right key) modifier bit.
    static constexpr qint64 anyDeviceModifierMask = ModifierKeyBits::anyDeviceModifierMask;

    // Caps Lock (57) and Fn (63).
    static constexpr qint64 capsLockKeyCode = ModifierKeyBits::capsLockKeyCode;
    static constexpr qint64 functionKeyCode = ModifierKeyBits::functionKeyCode;

    Registration registration;
    HotkeyInteractionBehavior configuredBehavior = HotkeyInteractionBehavior::automatic;
    HotkeyInteractionBehavior effectiveBehavior = HotkeyInteractionBehavior::automatic;

    // True when the registered-hotkey service cannot take the hotkey.
    bool requiresRegularKeyShortcut() const;

    // Why a modifier key alone cannot be the hotkey where only a regular key
    // with modifiers can be bound (the desktop's GlobalShortcuts portal).
    static inline const QString modifierAloneRefusal =
        QStringLiteral("On this desktop a shortcut needs a key such as Ctrl+Alt+D or F9; a "
                       "modifier on its own can't be used.");
    // Why a key the desktop has no name for cannot be bound there.
    static inline const QString unnamedKeyRefusal =
        QStringLiteral("The desktop has no name for this key; choose another one, such as "
                       "Ctrl+Alt+D or F9.");

    // The registration as the desktop's GlobalShortcuts portal takes it.
    using PortalBinding = PortalShortcutBinding;
    PortalBinding portalBinding() const;
    // The stored recording hotkey as the portal can bind it; the behaviour
    // is the interaction planner's business, downstream.
    static PortalBinding portalBindingOf(const GlobalHotkeyChord& recording);
    // What a watched chord other than the recording hotkey does, in the
    // words the desktop shows beside it ("Command mode", a workflow's
    // title); empty for a chord `routing` binds to nothing.
    static QString portalDescriptionOf(const AppHotkeyShortcutRoutingCoordinator& routing,
                                       const GlobalHotkeyChord& chord);

    // The translation on a road that reports only presses (no release): a
    // behaviour that needs the release (automatic, push-to-talk) becomes
    // toggle, the others stay.
    AppStoreHotkeyTranslation withPressesOnly() const;

    bool operator==(const AppStoreHotkeyTranslation&) const = default;

    // Key code 0 means Space (49) and modifiers 0 mean Option, as for the
    // stored hotkey everywhere.
    static AppStoreHotkeyTranslation resolve(qint64 keyCodeRaw, qint64 modifiersRaw,
                                             HotkeyInteractionBehavior configuredBehavior);
    // The same for the integers stored under "hotkeyKeyCode" and
    // "hotkeyModifiers".
    static AppStoreHotkeyTranslation resolve(const UserDefaultsStore& defaults,
                                             HotkeyInteractionBehavior configuredBehavior);

    // Shift, control, option and command as registered-hotkey bits (512,
    // 4096, 2048, 256); every other bit is dropped.
    static quint32 carbonModifierMask(qint64 nsRaw);

    // The eight modifier keys usable alone (54-56, 58-62), each with its
    // generic modifier bit.
    static const QMap<qint64, qint64>& modifierKeyRequiredModifierRaw();
    // Those eight with Caps Lock and Fn.
    static const QSet<qint64>& modifierVirtualKeyCodes();

    static bool isSupportedStandaloneModifierKeyCode(qint64 keyCode);
    static std::optional<qint64> requiredModifierRaw(qint64 standaloneKeyCode);
    // Whether the modifier key is down in an event's flags: by its own
    // device-side bit when the flags carry any device-side bit (so the right
    // key is told from the left one), else by its generic bit. None for a key
    // code outside the eight.
    static std::optional<bool> isStandaloneModifierDown(qint64 keyCode, quint64 modifierFlagsRaw);
    // The device-side bit of one of the eight modifier keys; none for any
    // other key code.
    static std::optional<quint64> deviceModifierBit(qint64 keyCode);
};

} // namespace velmora
