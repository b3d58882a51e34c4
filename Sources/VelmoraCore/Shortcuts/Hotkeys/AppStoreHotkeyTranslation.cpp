/*
 * Turns a stored key code and modifier flags into a registration, and that registration into what
 * the desktop portal can bind. Everything passes through resolve, which fills in the defaults for
 * zero and then sorts the key into a lone modifier, an unusable modifier or a chord. Chord
 * modifiers are kept as registered-hotkey bits and converted back to stored flags for the portal.
 * The remaining functions look up single modifier keys and read their state from event flags.
 */
#include "AppStoreHotkeyTranslation.h"

#include "VelmoraCore/Contracts/Hotkeys/AppStoreHotkeyCoordinator.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <array>

namespace velmora {
namespace {

// Pairs one stored modifier flag with its registered-hotkey bit.
struct CarbonModifier {
    qint64 nsBit;
    quint32 carbonBit;
};

// Both conversion directions read this one table, so a modifier added here is known to both.
constexpr std::array carbonModifiers{
    CarbonModifier{AppStoreHotkeyTranslation::nsCommandBit, 256},
    CarbonModifier{AppStoreHotkeyTranslation::nsShiftBit, 512},
    CarbonModifier{AppStoreHotkeyTranslation::nsOptionBit, 2048},
    CarbonModifier{AppStoreHotkeyTranslation::nsControlBit, 4096},
};

// The stored modifier flags of registered-hotkey bits.
qint64 storedModifiersOf(quint32 carbonMask) {
    qint64 stored = 0;
    for (const CarbonModifier& modifier : carbonModifiers) {
        if ((carbonMask & modifier.carbonBit) != 0) {
            stored |= modifier.nsBit;
        }
    }
    return stored;
}

} // namespace

AppStoreHotkeyTranslation::PortalBinding AppStoreHotkeyTranslation::portalBinding() const {
    // Usable and unusable lone modifiers get the same refusal; the trigger stays empty and the
    // second field carries the reason.
    if (registration.kind != Registration::Kind::chord) {
        return {{}, modifierAloneRefusal};
    }
    // The portal naming works on stored flags, so the registered bits are mapped back first: 2048
    // becomes the option flag again.
    const std::optional<QString> trigger = PortalBinding::triggerOf(
        registration.carbonKeyCode, storedModifiersOf(registration.carbonModifiers));
    if (!trigger) {
        return {{}, unnamedKeyRefusal};
    }
    return {*trigger, {}};
}

AppStoreHotkeyTranslation::PortalBinding
AppStoreHotkeyTranslation::portalBindingOf(const GlobalHotkeyChord& recording) {
    // Going through resolve applies the same zero defaults as the stored hotkey, so a chord of
    // zeros is bound as Option+Space. The behaviour passed has no effect on the binding.
    return resolve(recording.keyCode, qint64(recording.modifiers),
                   HotkeyInteractionBehavior::automatic)
        .portalBinding();
}

QString
AppStoreHotkeyTranslation::portalDescriptionOf(const AppHotkeyShortcutRoutingCoordinator& routing,
                                               const GlobalHotkeyChord& chord) {
    using Routing = AppHotkeyShortcutRoutingCoordinator;
    const std::optional<Routing::Match> match = routing.match(chord.keyCode, chord.modifiers);
    if (!match) {
        return {};
    }
    // One overload per alternative of the match, so a new alternative without an overload fails to
    // compile.
    struct Describe {
        QString operator()(Routing::CommandMode) const {
            return AppStoreHotkeyCoordinator::commandModeShortcutDescription;
        }
        QString operator()(WorkflowShortcutAction action) const { return title(action); }
        QString operator()(WorkspaceShortcutAction action) const {
            return QStringLiteral("Open %1").arg(title(action));
        }
        QString operator()(const QUuid&) const { return QStringLiteral("Switch mode"); }
    };
    return std::visit(Describe{}, *match);
}

AppStoreHotkeyTranslation AppStoreHotkeyTranslation::withPressesOnly() const {
    AppStoreHotkeyTranslation pressesOnly = *this;
    // Only the effective behaviour changes; the configured one still holds what was asked for.
    // Push-to-talk becomes configured pushToTalk with effective toggle.
    if (effectiveBehavior == HotkeyInteractionBehavior::automatic ||
        effectiveBehavior == HotkeyInteractionBehavior::pushToTalk) {
        pressesOnly.effectiveBehavior = HotkeyInteractionBehavior::toggle;
    }
    return pressesOnly;
}

bool AppStoreHotkeyTranslation::requiresRegularKeyShortcut() const {
    // True for Caps Lock and Fn as well as for the modifiers that can be used alone.
    return registration.kind != Registration::Kind::chord;
}

AppStoreHotkeyTranslation
AppStoreHotkeyTranslation::resolve(qint64 keyCodeRaw, qint64 modifiersRaw,
                                   HotkeyInteractionBehavior configuredBehavior) {
    // Zero stands for an unset value here, so key code 0 itself can never be registered;
    // resolve(0, 0, ...) ends as chord(49, 2048).
    const qint64 keyCode = keyCodeRaw == 0 ? KeyCodes::space : keyCodeRaw;
    // Tested before the chord case, and the stored modifiers are ignored: key code 58 gives a
    // modifierOnly registration with the generic bit of that key, whatever modifiersRaw holds.
    if (const std::optional<qint64> required = requiredModifierRaw(keyCode)) {
        return {Registration::modifierOnly(keyCode, *required), configuredBehavior,
                configuredBehavior};
    }
    // These two keys get no registration details, and the effective behaviour is forced to toggle
    // while the configured one is kept.
    if (keyCode == capsLockKeyCode || keyCode == functionKeyCode) {
        return {Registration::modifierOnlyUnsupported(), configuredBehavior,
                HotkeyInteractionBehavior::toggle};
    }
    // The default applies only to an exact zero and is chosen before the mask drops unknown bits.
    const qint64 modifiers = modifiersRaw == 0 ? nsOptionBit : modifiersRaw;
    return {Registration::chord(static_cast<quint32>(keyCode), carbonModifierMask(modifiers)),
            configuredBehavior, configuredBehavior};
}

AppStoreHotkeyTranslation
AppStoreHotkeyTranslation::resolve(const UserDefaultsStore& defaults,
                                   HotkeyInteractionBehavior configuredBehavior) {
    return resolve(defaults.integer(AppPreferencesKeys::hotkeyKeyCode),
                   defaults.integer(AppPreferencesKeys::hotkeyModifiers), configuredBehavior);
}

quint32 AppStoreHotkeyTranslation::carbonModifierMask(qint64 nsRaw) {
    quint32 mask = 0;
    // Bits are collected independently, so option with shift gives 2048 | 512 = 2560.
    for (const CarbonModifier& modifier : carbonModifiers) {
        if ((nsRaw & modifier.nsBit) != 0) {
            mask |= modifier.carbonBit;
        }
    }
    return mask;
}

const QMap<qint64, qint64>& AppStoreHotkeyTranslation::modifierKeyRequiredModifierRaw() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QMap<qint64, qint64> table = [] {
        QMap<qint64, qint64> required;
        for (const ModifierKeyBits& bits : ModifierKeyBits::standaloneKeys()) {
            required.insert(bits.keyCode, bits.requiredModifier);
        }
        return required;
    }();
    return table;
}

const QSet<qint64>& AppStoreHotkeyTranslation::modifierVirtualKeyCodes() {
    static const QSet<qint64> codes = [] {
        // Caps Lock and Fn are added by hand because the standalone keys do not include them.
        QSet<qint64> all{capsLockKeyCode, functionKeyCode};
        for (const ModifierKeyBits& bits : ModifierKeyBits::standaloneKeys()) {
            all.insert(bits.keyCode);
        }
        return all;
    }();
    return codes;
}

bool AppStoreHotkeyTranslation::isSupportedStandaloneModifierKeyCode(qint64 keyCode) {
    return ModifierKeyBits::of(keyCode).has_value();
}

std::optional<qint64> AppStoreHotkeyTranslation::requiredModifierRaw(qint64 standaloneKeyCode) {
    const std::optional<ModifierKeyBits> bits = ModifierKeyBits::of(standaloneKeyCode);
    if (!bits) {
        return std::nullopt;
    }
    return bits->requiredModifier;
}

std::optional<bool> AppStoreHotkeyTranslation::isStandaloneModifierDown(qint64 keyCode,
                                                                        quint64 modifierFlagsRaw) {
    const std::optional<ModifierKeyBits> bits = ModifierKeyBits::of(keyCode);
    if (!bits) {
        return std::nullopt;
    }
    // Once any side is reported, only this key's own side bit counts. With left Shift held, asking
    // about right Shift gives false although the generic shift bit is set.
    if ((modifierFlagsRaw & anyDeviceModifierMask) != 0) {
        return (modifierFlagsRaw & static_cast<quint64>(bits->deviceModifier)) != 0;
    }
    // Without side bits the two keys of a pair cannot be told apart, so either Shift reads as down
    // when the generic bit is set.
    return (modifierFlagsRaw & static_cast<quint64>(bits->requiredModifier)) != 0;
}

std::optional<quint64> AppStoreHotkeyTranslation::deviceModifierBit(qint64 keyCode) {
    const std::optional<ModifierKeyBits> bits = ModifierKeyBits::of(keyCode);
    if (!bits) {
        return std::nullopt;
    }
    return static_cast<quint64>(bits->deviceModifier);
}

} // namespace velmora
